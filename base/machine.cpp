/*
 * Answers what the program asks of its machine: memory limits, memory in use, cores and time.
 * RealMachine keeps each limit in a function-local static, so it is read at the first call, while
 * use, cores and time are asked afresh. The cgroup limit takes most of the work: the mounts are
 * found first, then each cgroup the process belongs to is followed up to the top of its mount, and
 * the lowest limit wins. Whatever cannot be read counts as infinity, which drops out of every
 * minimum.
 */
#include "base/machine.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/platform.h"

namespace {

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

std::string firstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// A limit file holds a byte count, or "max" for none.
double limitIn(const std::string& path) {
  // "max", an empty file and one that cannot be opened all leave strtod with nothing to convert,
  // so `end` stays at the start and the answer is no limit.
  std::string text = firstLine(path);
  char* end = nullptr;
  double bytes = std::strtod(text.c_str(), &end);
  return end == text.c_str() ? kNoLimit : bytes;
}

// A comma-separated list that holds "memory".
bool namesMemory(std::string_view list) {
  while (!list.empty()) {
    std::size_t comma = std::min(list.find(','), list.size());
    if (list.substr(0, comma) == "memory") return true;
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return false;
}

struct CgroupMount {
  std::string root;  // the cgroup the mount shows at its mount point
  std::string mountPoint;
};

// The cgroup2 mount, and the cgroup v1 mount that carries the memory controller.
void findMounts(const std::string& root, CgroupMount& unified, CgroupMount& memory) {
  std::ifstream mounts(root + "/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::vector<std::string> field;
    for (std::string word; fields >> word;) field.push_back(word);
    // A mountinfo line has a varying number of optional fields before the "-", so the type and the
    // options are counted from it, and the root and mount point from the front.
    auto separator = std::find(field.begin(), field.end(), "-");
    // When there is no "-", the distance to the end is 0, so this also guards separator[1] and
    // separator[3].
    if (field.size() < 5 || field.end() - separator < 4) continue;
    const std::string& type = separator[1];
    const std::string& options = separator[3];
    if (type == "cgroup2") unified = {field[3], field[4]};
    if (type == "cgroup" && namesMemory(options)) memory = {field[3], field[4]};
  }
}

// The lowest `file` from the cgroup at `path` up to the top of its mount.
double lowestLimit(const std::string& root, const CgroupMount& mount, std::string path,
                   const std::string& file) {
  // No such mount was found, so there is no directory to read.
  if (mount.mountPoint.empty()) return kNoLimit;
  // A mount that shows a cgroup below the top lists paths from there.
  if (mount.root != "/" && path.starts_with(mount.root)) path.erase(0, mount.root.size());
  std::string top = root + mount.mountPoint;
  double lowest = kNoLimit;
  // For the path "/a/b" this reads the file in "/a/b", then in "/a", then at the mount point
  // itself, where the path is empty and the loop ends. A cgroup above may be tighter than the
  // process's own.
  while (true) {
    lowest = std::min(lowest, limitIn(top + path + "/" + file));
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.empty()) return lowest;
    path.erase(slash);
  }
}

double resourceLimit(int resource) {
  rlimit limit;
  // The soft limit is the one in force, so rlim_max is not looked at.
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
  return static_cast<double>(limit.rlim_cur);
}

// Null until a machine is installed; only the pointer is kept, never a copy.
std::atomic<const Machine*> installed{nullptr};

}  // namespace

double lowestCgroupMemoryLimit(const std::string& root) {
  CgroupMount unified, memory;
  findMounts(root, unified, memory);
  std::ifstream groups(root + "/proc/self/cgroup");
  double lowest = kNoLimit;
  // Lines are ID:CONTROLLERS:PATH; cgroup2 has the ID 0 and no controllers.
  for (std::string line; std::getline(groups, line);) {
    std::size_t first = line.find(':');
    std::size_t second = line.find(':', first + 1);
    // Checked before the line is cut up, since the positions mean nothing when a colon is missing.
    if (first == std::string::npos || second == std::string::npos) continue;
    std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    // The top cgroup becomes the empty path, so its file is read once instead of again as "/".
    if (path == "/") path.clear();
    if (line.starts_with("0::"))
      lowest = std::min(lowest, lowestLimit(root, unified, path, "memory.max"));
    else if (namesMemory(controllers))
      lowest = std::min(lowest, lowestLimit(root, memory, path, "memory.limit_in_bytes"));
  }
  return lowest;
}

double RealMachine::physicalMemory() const {
  static const double bytes = platform::physicalMemory();
  // Zero or less is taken as not known.
  return bytes > 0 ? bytes : kNoLimit;
}

double RealMachine::cgroupMemoryLimit() const {
  static const double bytes = lowestCgroupMemoryLimit();
  return bytes;
}

double RealMachine::addressSpaceLimit() const {
  static const double bytes = resourceLimit(RLIMIT_AS);
  return bytes;
}

double RealMachine::dataLimit() const {
  static const double bytes = resourceLimit(RLIMIT_DATA);
  return bytes;
}

Machine::MemoryUse RealMachine::memoryUse() const { return platform::memoryUse(); }

std::size_t RealMachine::cores() const { return platform::usableCores(); }

std::chrono::steady_clock::time_point RealMachine::now() const {
  return std::chrono::steady_clock::now();
}

const Machine& machine() {
  static const RealMachine real;
  // Acquire pairs with the release in installMachine, so a thread that sees the pointer also sees
  // the machine as it was built.
  const Machine* other = installed.load(std::memory_order_acquire);
  return other != nullptr ? *other : real;
}

void installMachine(const Machine& machine) {
  installed.store(&machine, std::memory_order_release);
}

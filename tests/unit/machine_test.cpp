/*
 * Tests the search for a cgroup memory limit on a made-up file tree, and the real machine's
 * figures only by how they relate to one another. Each fake tree needs a mountinfo, which says
 * where a hierarchy is mounted, and a cgroup file, which names the group below that mount.
 */
#include "base/machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// A directory that stands for / : the files of /proc/self and the cgroup mounts they name.
class FakeRoot {
 public:
  void write(const std::string& path, const std::string& text) const {
    // Joined as strings because path starts with a slash: the / operator of fs::path would drop
    // the scratch directory and lead to the real /proc or /sys.
    fs::path file = directory_.path().string() + path;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::string path() const { return directory_.path().string(); }

 private:
  ScratchDirectory directory_;
};

TEST(MachineTest, TheLowestLimitOfTheCgroupAndThoseAboveIt) {
  FakeRoot root;
  root.write("/proc/self/mountinfo",
             "25 1 0:22 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n");
  root.write("/proc/self/cgroup", "0::/user/session\n");
  root.write("/sys/fs/cgroup/user/session/memory.max", "max\n");
  root.write("/sys/fs/cgroup/user/memory.max", "1048576\n");
  EXPECT_EQ(lowestCgroupMemoryLimit(root.path()), 1048576);

  // Writing again replaces the file's text, so the group's own limit is now the lower one.
  root.write("/sys/fs/cgroup/user/session/memory.max", "4096\n");
  EXPECT_EQ(lowestCgroupMemoryLimit(root.path()), 4096);
}

TEST(MachineTest, AVersionOneMemoryController) {
  FakeRoot root;
  root.write("/proc/self/mountinfo",
             "30 25 0:26 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
             "31 25 0:27 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n");
  root.write("/proc/self/cgroup", "5:cpu:/job\n4:memory:/job\n");
  root.write("/sys/fs/cgroup/memory/job/memory.limit_in_bytes", "2097152\n");
  // A smaller number under the cpu mount: an answer of 1 would mean that the controller was not
  // told apart.
  root.write("/sys/fs/cgroup/cpu/job/memory.limit_in_bytes", "1\n");
  EXPECT_EQ(lowestCgroupMemoryLimit(root.path()), 2097152);
}

TEST(MachineTest, NoCgroupNoLimit) {
  FakeRoot root;
  root.write("/proc/self/mountinfo", "");
  root.write("/proc/self/cgroup", "0::/\n");
  EXPECT_TRUE(std::isinf(lowestCgroupMemoryLimit(root.path())));
}

// The real machine answers within what the process can see of it.
TEST(MachineTest, TheRealMachineAnswers) {
  const Machine& real = machine();
  EXPECT_GT(real.physicalMemory(), 1 << 20);
  EXPECT_GE(real.cores(), 1u);
  Machine::MemoryUse use = real.memoryUse();
  EXPECT_GT(use.resident, 0);
  // Resident pages are part of what is mapped.
  EXPECT_GE(use.mapped, use.resident);
  auto before = real.now();
  EXPECT_LE(before, real.now());
}

}  // namespace

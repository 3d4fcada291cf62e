#include "app/history_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/atomic_file.h"

namespace {

// The most a file of kKept lines of at most kLongest bytes can hold; only its end is read.
constexpr std::size_t kLargest = HistoryFile::kKept * (HistoryFile::kLongest + 1);

std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// The directory, and those above it, for a file that is the owner's alone.
bool makeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string directory = path.substr(0, slash);
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Held while the history is read and replaced: a file beside it, locked whole.
class HistoryLock {
 public:
  explicit HistoryLock(const std::string& path)
      : fd_(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~HistoryLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HistoryLock(const HistoryLock&) = delete;
  HistoryLock& operator=(const HistoryLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::string contents(const std::string& path) {
  std::string text;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return text;
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    std::size_t size = static_cast<std::size_t>(status.st_size);
    off_t from = static_cast<off_t>(size > kLargest ? size - kLargest : 0);
    text.resize(size - static_cast<std::size_t>(from));
    std::size_t got = 0;
    while (got < text.size()) {
      ssize_t n = ::pread(fd, text.data() + got, text.size() - got, from + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
  }
  ::close(fd);
  return text;
}

// The kept lines of a history file's text, oldest first: the newest kKept short enough.
std::vector<std::string> keptLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.size() <= HistoryFile::kLongest) lines.emplace_back(line);
  }
  if (lines.size() > HistoryFile::kKept)
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(HistoryFile::kKept));
  return lines;
}

}  // namespace

std::optional<std::string> HistoryFile::location(std::optional<std::string_view> relshHistory,
                                                 std::optional<std::string_view> stateHome,
                                                 std::optional<std::string_view> home) {
  if (relshHistory) {
    if (relshHistory->empty()) return std::nullopt;
    return std::string(*relshHistory);
  }
  // A relative XDG directory is to be ignored, as if it were not set.
  if (stateHome && stateHome->starts_with('/')) return std::string(*stateHome) + "/relsh/history";
  if (home && !home->empty()) return std::string(*home) + "/.local/state/relsh/history";
  return std::nullopt;
}

std::optional<std::string> HistoryFile::locationFromEnvironment() {
  return location(variable("RELSH_HISTORY"), variable("XDG_STATE_HOME"), variable("HOME"));
}

std::vector<std::string> HistoryFile::lines() const { return keptLines(contents(path_)); }

bool HistoryFile::add(std::string_view line) const {
  if (line.empty() || line.size() > kLongest || line.find('\n') != std::string_view::npos)
    return true;
  if (!makeDirectories(path_)) return false;
  HistoryLock lock(path_);
  if (!lock.held()) return false;
  std::vector<std::string> lines = keptLines(contents(path_));
  if (!lines.empty() && lines.back() == line) return true;
  // Made the owner's alone before its first line, so that the replacement keeps that mode.
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  ::close(fd);

  std::size_t from = lines.size() >= kKept ? lines.size() - kKept + 1 : 0;
  AtomicFile file(path_);
  for (std::size_t k = from; k < lines.size(); ++k) {
    file.write(lines[k]);
    file.write("\n");
  }
  file.write(line);
  file.write("\n");
  return file.commit();
}

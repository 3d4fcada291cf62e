#include "app/history_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "base/cancellation.h"
#include "engine/atomic_file.h"

namespace {

// The most a file of kKept lines of at most kLongest bytes can hold; only its end is read.
constexpr std::size_t kLargest = HistoryFile::kKept * (HistoryFile::kLongest + 1);
// What AtomicFile names its temporary files: a dot, this, and six characters.
constexpr std::string_view kTemporaryPrefix = ".relsh-save-";

std::optional<std::string_view> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// What stands where the history is kept.
enum class Place { kNothing, kFile, kLinkToFile, kOther };

// A link that leads nowhere is not nothing: creating the file through it would make one
// elsewhere.
Place placeOf(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? Place::kNothing : Place::kOther;
  if (S_ISREG(status.st_mode)) return Place::kFile;
  if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
    return Place::kLinkToFile;
  return Place::kOther;
}

bool regularOrNothing(const std::string& path) { return placeOf(path) != Place::kOther; }

// How to open for writing what was seen at the place, so that no other kind of thing takes its
// place meanwhile: a file is made only where there was none, a link followed only where one
// to a file was.
int writingFlags(Place place) {
  if (place == Place::kLinkToFile) return 0;
  return O_NOFOLLOW | (place == Place::kNothing ? O_CREAT : 0);
}

int openRegular(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  struct stat status;
  if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Held while the history is read and written: a file beside it, locked whole. The lock is
// asked for again every few milliseconds until the time allowed has passed or Ctrl-C is
// pressed, which the wait never holds back.
class HistoryLock {
 public:
  HistoryLock(const std::string& path, int waitMilliseconds)
      : fd_(openRegular(path + ".lock", O_RDWR | O_CREAT | O_NOFOLLOW)) {
    refusal_ = fd_ < 0 ? HistoryFile::Added::kFailed : waitFor(waitMilliseconds);
    if (refusal_ != HistoryFile::Added::kDone && fd_ >= 0) ::close(fd_);
  }
  ~HistoryLock() {
    if (refusal_ == HistoryFile::Added::kDone) ::close(fd_);
  }
  HistoryLock(const HistoryLock&) = delete;
  HistoryLock& operator=(const HistoryLock&) = delete;
  // kDone while it is held, else why it is not.
  HistoryFile::Added refusal() const { return refusal_; }

 private:
  HistoryFile::Added waitFor(int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return HistoryFile::Added::kFailed;
      if (cancellation::requested) return HistoryFile::Added::kInterrupted;
      if (std::chrono::steady_clock::now() >= deadline) return HistoryFile::Added::kLocked;
      timespec pause{0, 5'000'000};
      ::nanosleep(&pause, nullptr);
    }
    return HistoryFile::Added::kDone;
  }

  int fd_;
  HistoryFile::Added refusal_;
};

// The bytes of `fd` from `from` to `to`, fewer when a read fails.
std::string bytesOf(int fd, off_t from, off_t to) {
  std::string text(static_cast<std::size_t>(to - from), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::pread(fd, text.data() + got, text.size() - got, from + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

// The end of the file, up to `most` bytes of it.
std::string tailOf(int fd, std::size_t most) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return {};
  off_t size = status.st_size;
  return bytesOf(fd, size > static_cast<off_t>(most) ? size - static_cast<off_t>(most) : 0, size);
}

struct FileEnd {
  off_t size = 0;
  std::string newest;       // the newest line, when it is short enough to be kept
  bool unfinished = false;  // the last line has no line feed
};

FileEnd endOf(int fd) {
  constexpr off_t kMost = static_cast<off_t>(HistoryFile::kLongest) + 2;
  struct stat status;
  if (::fstat(fd, &status) != 0) return {};
  off_t from = status.st_size > kMost ? status.st_size - kMost : 0;
  std::string tail = bytesOf(fd, from, status.st_size);
  FileEnd end;
  end.size = status.st_size;
  end.unfinished = !tail.empty() && !tail.ends_with('\n');
  if (tail.empty() || end.unfinished) return end;
  tail.pop_back();
  std::size_t newline = tail.rfind('\n');
  if (newline != std::string::npos || from == 0) end.newest = tail.substr(newline + 1);
  return end;
}

std::string contents(const std::string& path) {
  if (!regularOrNothing(path)) return {};
  int fd = openRegular(path, O_RDONLY);
  if (fd < 0) return {};
  std::string text = tailOf(fd, kLargest);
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

std::size_t lineCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// More lines than are kept by a tenth, or more bytes than are read: the file is to be trimmed.
bool overgrown(off_t size, std::size_t lines) {
  return static_cast<std::size_t>(size) > kLargest ||
         lines > HistoryFile::kKept + HistoryFile::kKept / 10;
}

// Replaces the file whole by its newest kKept - 1 lines and `line` after them.
bool trim(const std::string& path, std::string_view line) {
  std::vector<std::string> lines = keptLines(contents(path));
  AtomicFile file(path);
  std::size_t from = lines.size() < HistoryFile::kKept ? 0 : lines.size() - HistoryFile::kKept + 1;
  for (std::size_t k = from; k < lines.size(); ++k) {
    file.write(lines[k]);
    file.write("\n");
  }
  file.write(line);
  file.write("\n");
  return file.commit();
}

// A temporary file of a write that was killed partway: AtomicFile's name, ours, and no longer
// locked by the write that made it.
bool leftOver(int directory, const char* name) {
  std::string_view named(name);
  if (!named.starts_with(kTemporaryPrefix) || named.size() != kTemporaryPrefix.size() + 6)
    return false;
  int fd = ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  bool abandoned = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                   status.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return abandoned;
}

void removeLeftovers(const std::string& directory) {
  DIR* entries = ::opendir(directory.c_str());
  if (entries == nullptr) return;
  while (dirent* entry = ::readdir(entries))
    if (leftOver(::dirfd(entries), entry->d_name)) ::unlinkat(::dirfd(entries), entry->d_name, 0);
  ::closedir(entries);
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

std::optional<HistoryFile> HistoryFile::at(std::string path) {
  if (!regularOrNothing(path)) return std::nullopt;
  removeLeftovers(directoryOf(path));
  return HistoryFile(std::move(path));
}

std::vector<std::string> HistoryFile::lines() {
  std::string text = contents(path_);
  linesRead_ = lineCount(text);
  return keptLines(text);
}

HistoryFile::Added HistoryFile::add(std::string_view line) {
  if (line.empty() || line.size() > kLongest || line.find('\n') != std::string_view::npos)
    return Added::kDone;
  Place place = placeOf(path_);
  if (place == Place::kOther || !makeDirectories(path_)) return Added::kFailed;
  HistoryLock lock(path_, waitForLock_ ? kLockWaitMilliseconds : 0);
  Added refusal = lock.refusal();
  if (refusal == Added::kLocked || refusal == Added::kInterrupted) {
    bool waited = waitForLock_;
    waitForLock_ = false;
    return waited ? refusal : Added::kFailed;
  }
  waitForLock_ = true;
  if (refusal != Added::kDone) return refusal;
  // Only a regular file is written, and made the owner's alone first.
  int fd = openRegular(path_, O_RDWR | O_APPEND | writingFlags(place));
  if (fd < 0) return Added::kFailed;
  ::fchmod(fd, 0600);
  Added added = append(fd, line);
  ::close(fd);
  return added;
}

HistoryFile::Added HistoryFile::append(int fd, std::string_view line) {
  FileEnd end = endOf(fd);
  if (!end.unfinished && end.newest == line) return Added::kDone;
  if (!trimChecked_) {
    trimChecked_ = true;
    // The count of the lines read at the start spares reading the file again.
    std::size_t lines = linesRead_ ? *linesRead_ : lineCount(contents(path_));
    if (overgrown(end.size, lines)) return trim(path_, line) ? Added::kDone : Added::kFailed;
  }
  // A line cut short by a write that was killed partway ends before this one begins.
  std::string text = end.unfinished ? "\n" : "";
  text.append(line).append(1, '\n');
  for (std::size_t written = 0; written < text.size();) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Added::kFailed;
    written += static_cast<std::size_t>(n);
  }
  return Added::kDone;
}

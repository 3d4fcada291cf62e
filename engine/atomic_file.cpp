#include "engine/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file takes the mode an ordinary create would give it; a replaced one keeps its own.
mode_t modeFor(const std::string& path) {
  struct stat existing;
  if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool syncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  ::fsync(fd);
  ::close(fd);
  return true;
}

// A save through a symbolic link replaces the file it points to, as writing in place would,
// rather than the link itself.
std::string followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::vector<char> target(static_cast<std::size_t>(status.st_size) + 1 + PATH_MAX);
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return path;
    std::string next(target.data(), static_cast<std::size_t>(length));
    path = next.starts_with('/') ? next : directoryOf(path) + "/" + next;
  }
  return path;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  // A name cut short at a NUL byte would reach another file than the one named.
  if (path_.find('\0') != std::string::npos) {
    failed_ = true;
    return;
  }
  path_ = followLinks(path_);
  // A short name of its own, so that the longest name a file may have can still be saved.
  std::string pattern = directoryOf(path_) + "/.relsh-save-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    failed_ = true;
    return;
  }
  tempPath_ = name.data();
  buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void AtomicFile::write(std::string_view text) {
  if (failed_) return;
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize) failed_ = !flushBuffer();
}

bool AtomicFile::flushBuffer() {
  std::size_t written = 0;
  while (written < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

bool AtomicFile::commit() {
  if (failed_ || !flushBuffer()) return false;
  if (::fchmod(fd_, modeFor(path_)) != 0 || ::fsync(fd_) != 0) return false;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return false;
  if (::rename(tempPath_.c_str(), path_.c_str()) != 0) return false;
  tempPath_.clear();
  syncDirectory(directoryOf(path_));
  return true;
}

#include "engine/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "base/messages.h"
#include "base/platform.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
// Times the target is looked at again when another program's save replaced it meanwhile.
constexpr int kLooksAtTarget = 100;

// The signals whose default action ends the program (all that can be caught but those that
// stop it, continue it or are ignored), and SIGXFSZ among them.
sigset_t endingSignals() {
  sigset_t ending;
  sigfillset(&ending);
  for (int number :
       {SIGKILL, SIGSTOP, SIGCHLD, SIGCONT, SIGTSTP, SIGTTIN, SIGTTOU, SIGURG, SIGWINCH})
    sigdelset(&ending, number);
  return ending;
}

// The temporary file of the save in progress, for the signal handler; one save at a time.
std::atomic<const char*> pendingTemporary{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Installed with SA_RESETHAND: the raised signal, delivered once the handler returns, ends the
// program as it would have.
void removeTemporaryAndEnd(int number) {
  if (const char* path = pendingTemporary.load()) ::unlink(path);
  ::raise(number);
}

// Holds the ending signals back while a step that must not be cut short runs: the creation of
// the temporary file and its registration, the rename, and writing the target in place.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held = endingSignals();
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file takes the mode an ordinary create would give it; a replaced one keeps its own.
mode_t modeFor(const std::string& path) {
  struct stat existing;
  if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
  return 0666 & ~platform::creationMask();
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

// Writes `text` at `offset` on; the count of bytes written, short of the whole when a write
// failed.
std::size_t writeAt(int fd, std::string_view text, off_t offset) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::pwrite(fd, text.data() + written, text.size() - written,
                         offset + static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  return written;
}

bool writeAll(int fd, std::string_view text, off_t offset) {
  return writeAt(fd, text, offset) == text.size();
}

// How far a writing got: whether it changed the file, and the end of what it wrote.
struct Progress {
  bool touched = false;
  off_t reached = 0;
};

// Writes `text` at `offset` on, noting how far it got.
bool writeNoted(int fd, std::string_view text, off_t offset, Progress& progress) {
  std::size_t written = writeAt(fd, text, offset);
  progress.touched = progress.touched || written > 0;
  progress.reached = std::max(progress.reached, offset + static_cast<off_t>(written));
  return written == text.size();
}

// Ends the file at `size` and flushes it to disk.
bool endAndSync(int fd, off_t size, Progress& progress) {
  progress.touched = true;
  return ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0;
}

// Copies the first `size` bytes of `from` over `to`, through `buffer`, and ends `to` there.
bool copyBetween(int from, int to, off_t size, std::string& buffer, Progress& progress) {
  for (off_t offset = 0; offset < size;) {
    auto wanted = static_cast<std::size_t>(std::min<off_t>(size - offset, buffer.size()));
    ssize_t n = ::pread(from, buffer.data(), wanted, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (!writeNoted(to, std::string_view(buffer.data(), n), offset, progress)) return false;
    offset += n;
  }
  return endAndSync(to, size, progress);
}

// The whole of what `fd` holds.
bool readWhole(int fd, std::string& text) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return false;
  text.resize(static_cast<std::size_t>(status.st_size));
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Room for the new text before the target is touched, so that a full disk refuses the save
// while the file is still whole. A file system that cannot reserve is written regardless.
bool reserve(int fd, off_t size) {
  if (size == 0 || platform::reserveFileSpace(fd, size) == 0) return true;
  return errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
}

// Renaming the new file over the old one keeps it what it was only when the old one has no
// other name and the new one can have its owner and group.
bool renameKeepsFile(const struct stat& target, int temporary) {
  struct stat created;
  if (target.st_nlink != 1 || ::fstat(temporary, &created) != 0) return false;
  if (created.st_uid != target.st_uid) return false;
  return created.st_gid == target.st_gid || ::fchown(temporary, -1, target.st_gid) == 0;
}

// A replay in progress reads its file through a descriptor of ours. Writing that file in place
// would change what the replay reads next: a replayed SAVE could feed its own replay for ever.
bool readByUs(const struct stat& target, int except) {
  DIR* descriptors = ::opendir("/proc/self/fd");
  // Without /proc nothing can be known; when it is there but cannot be read, we may be.
  if (descriptors == nullptr) return errno != ENOENT;
  bool found = false;
  while (dirent* entry = ::readdir(descriptors)) {
    char* end;
    long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == ::dirfd(descriptors) || fd == except)
      continue;
    struct stat open;
    if (::fstat(static_cast<int>(fd), &open) == 0 && open.st_dev == target.st_dev &&
        open.st_ino == target.st_ino) {
      found = true;
      break;
    }
  }
  ::closedir(descriptors);
  return found;
}

}  // namespace

AtomicFile::EndingSignals::EndingSignals() {
  sigset_t ending = endingSignals();
  for (int number = 1; number < NSIG; ++number) {
    // Only a signal left to its default action is taken: one that is ignored (nohup, Ctrl-C at
    // a terminal) or handled elsewhere stays as it is.
    if (!sigismember(&ending, number) || sigaction(number, nullptr, &saved_[number]) != 0 ||
        saved_[number].sa_handler != SIG_DFL)
      continue;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // SIGXFSZ would end the program when the file outgrows the size limit: ignored, so that the
    // write fails instead and the save is refused.
    if (number == SIGXFSZ) {
      action.sa_handler = SIG_IGN;
    } else {
      action.sa_handler = removeTemporaryAndEnd;
      action.sa_flags = SA_RESETHAND;
    }
    taken_[number] = sigaction(number, &action, nullptr) == 0;
  }
}

AtomicFile::EndingSignals::~EndingSignals() {
  for (int number = 1; number < NSIG; ++number)
    if (taken_[number]) sigaction(number, &saved_[number], nullptr);
}

AtomicFile::Descriptor& AtomicFile::Descriptor::operator=(int fd) {
  close();
  fd_ = fd;
  return *this;
}

bool AtomicFile::Descriptor::close() {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

bool AtomicFile::Temporary::create(const std::string& directory, std::string_view prefix,
                                   bool announced) {
  // A short name of its own, so that the longest name a file may have can still be saved.
  std::string pattern = directory + "/" + std::string(prefix) + "XXXXXX";
  if (pattern.size() >= path_.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  pattern.copy(path_.data(), pattern.size());
  path_[pattern.size()] = '\0';
  SignalsHeld held;  // no moment at which the file exists and the handler does not know it
  int created = ::mkostemp(path_.data(), O_CLOEXEC);
  if (created < 0) return false;
  // Locked while it is ours: a run that clears away what killed writes left (the history's)
  // leaves alone one that a live write holds.
  ::flock(created, LOCK_EX | LOCK_NB);
  fd = created;
  exists_ = true;
  announced_ = announced;
  if (announced) pendingTemporary = path_.data();
  return true;
}

void AtomicFile::Temporary::forget(bool remove) {
  if (!exists_) return;
  SignalsHeld held;
  if (announced_) pendingTemporary = nullptr;
  if (remove) ::unlink(path_.data());
  exists_ = false;
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  // A name cut short at a NUL byte would reach another file than the one named.
  failed_ = path_.find('\0') != std::string::npos || !openTarget(followLinks(path_));
  if (!failed_ && temporary_.fd.open()) buffer_.reserve(kBufferSize);
}

// Decides how the target is written and opens what that needs; false when it cannot be.
bool AtomicFile::openTarget(std::string path) {
  path_ = std::move(path);
  for (int look = 0; look < kLooksAtTarget; ++look) {
    struct stat target;
    if (::lstat(path_.c_str(), &target) != 0) {
      // A new file: it can only be made beside the others, by rename.
      return errno == ENOENT && temporary_.create(directoryOf(path_));
    }
    // Writing to a device or a FIFO, or renaming over one, would destroy what it is.
    if (!S_ISREG(target.st_mode)) return false;
    // The target must be writable as it stands, whichever way it is then written; read too,
    // where we may, so that its earlier content can be kept while it is written in place.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    target_ = ::open(path_.c_str(), O_RDWR | kFlags);
    readable_ = target_.open();
    if (!readable_ && errno == EACCES) target_ = ::open(path_.c_str(), O_WRONLY | kFlags);
    struct stat opened;
    if (!target_.open()) {
      if (errno == ENOENT) continue;  // removed since the look
      return false;
    }
    if (::fstat(target_.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
    // Another program's save put a new file in place since the look: look again.
    if (opened.st_dev != target.st_dev || opened.st_ino != target.st_ino) continue;
    if (!temporary_.create(directoryOf(path_))) {
      // A directory we may not write, holding a file we may: the text is gathered in memory
      // and written in place.
      inPlace_ = errno == EACCES || errno == EPERM;
      return inPlace_ && !readByUs(opened, target_.get());
    }
    inPlace_ = !renameKeepsFile(opened, temporary_.fd.get());
    if (inPlace_) return !readByUs(opened, target_.get());
    target_.close();
    return true;
  }
  return false;
}

void AtomicFile::write(std::string_view text) {
  if (failed_) return;
  buffer_.append(text);
  if (temporary_.fd.open() && buffer_.size() >= kBufferSize) failed_ = !flushBuffer();
}

bool AtomicFile::flushBuffer() {
  off_t end = ::lseek(temporary_.fd.get(), 0, SEEK_END);
  if (end < 0 || !writeAll(temporary_.fd.get(), buffer_, end)) return false;
  buffer_.clear();
  return true;
}

bool AtomicFile::commit() {
  if (failed_) return false;
  if (!temporary_.fd.open()) return writeIntoTarget(buffer_);
  if (!flushBuffer() || ::fsync(temporary_.fd.get()) != 0) return false;
  return inPlace_ ? copyIntoTarget() : replaceByRename();
}

bool AtomicFile::replaceByRename() {
  if (::fchmod(temporary_.fd.get(), modeFor(path_)) != 0 || !temporary_.fd.close()) return false;
  {
    SignalsHeld held;
    if (::rename(temporary_.path(), path_.c_str()) != 0) return false;
    temporary_.keep();
  }
  syncDirectory(directoryOf(path_));
  return true;
}

// The complete text stands on disk beside the target, and so does the target's earlier content,
// until the copy into the target has landed.
bool AtomicFile::copyIntoTarget() {
  off_t size = ::lseek(temporary_.fd.get(), 0, SEEK_END);
  if (size < 0 || !reserve(target_.get(), size)) return false;
  SignalsHeld held;  // a signal waits until the target is whole, then finds no temporary file
  buffer_.resize(kBufferSize);
  off_t earlierSize = 0;
  if (!keepEarlier(earlierSize)) return false;
  // A copy that failed partway has left the target torn: it is made once more from the start,
  // and when that fails too, the earlier content is put back.
  Progress progress;
  int from = temporary_.fd.get();
  bool copied = copyBetween(from, target_.get(), size, buffer_, progress) ||
                copyBetween(from, target_.get(), size, buffer_, progress);
  if (copied || !progress.touched || putEarlierBack(earlierSize, progress.reached)) {
    earlier_.forget(/*remove=*/true);
    return copied;
  }
  return false;
}

// The target's content copied beside it and flushed to disk; false, refusing the save before the
// target is touched, when that cannot be done. A target we may not read goes without.
bool AtomicFile::keepEarlier(off_t& size) {
  struct stat target;
  if (::fstat(target_.get(), &target) != 0) return false;
  size = target.st_size;
  if (!readable_) return true;
  Progress progress;
  return earlier_.create(directoryOf(path_), ".relsh-earlier-", /*announced=*/false) &&
         reserve(earlier_.fd.get(), size) &&
         copyBetween(target_.get(), earlier_.fd.get(), size, buffer_, progress);
}

// After a failed copy into the target: its earlier content put back from beside it. When that
// fails too, the copy beside it stays and torn() names it, or says how much was overwritten.
bool AtomicFile::putEarlierBack(off_t size, off_t reached) {
  Progress progress;
  if (earlier_.fd.open() && copyBetween(earlier_.fd.get(), target_.get(), size, buffer_, progress))
    return true;
  torn_ = earlier_.fd.open() ? messages::tornEarlierKept(path_, earlier_.path())
                             : messages::tornEarlierLost(path_, static_cast<std::size_t>(reached));
  earlier_.keep();
  return false;
}

// No room beside the target: it is written in place, straight from memory, and once more when
// the first writing failed partway; then its earlier content, held in memory, is put back.
bool AtomicFile::writeIntoTarget(std::string_view text) {
  auto size = static_cast<off_t>(text.size());
  if (!reserve(target_.get(), size)) return false;
  std::string earlier;
  if (readable_ && !readWhole(target_.get(), earlier)) return false;
  SignalsHeld held;
  Progress progress;
  auto writeOnce = [&](std::string_view what) {
    return writeNoted(target_.get(), what, 0, progress) &&
           endAndSync(target_.get(), static_cast<off_t>(what.size()), progress);
  };
  if (writeOnce(text) || writeOnce(text)) return true;
  off_t reached = progress.reached;
  if (progress.touched && !(readable_ && writeOnce(earlier)))
    torn_ = messages::tornEarlierLost(path_, static_cast<std::size_t>(reached));
  return false;
}

// Preloaded into the program by the fault checks: fails chosen reads, writes, fsyncs and
// allocations, and raises chosen signals at chosen calls. The rules come from HOSTILE_FAULTS,
// separated by ';', each
//
//   CALL,PATTERN,COUNT,EFFECT
//
// CALL is read (also pread), write (also pwrite), fsync (also fdatasync) or malloc (every
// allocation function). PATTERN picks the calls counted: for a file call, a part of the path of
// the file the descriptor stands for ("pipe:" for a pipe, empty for any) or "#N" for descriptor N;
// for malloc, a part of a path opened or created before, from which on allocations are counted
// (empty: from the start). COUNT is N for the Nth call counted alone or N+ for it and every one
// after. EFFECT is an errno name (EIO, ENOSPC, ...) that the call fails with, a signal name
// (SIGTERM, ..., or SIG34 by number) raised just before the call goes ahead, or "count" for nothing
// at all.
//
// When HOSTILE_FAULTS_REPORT names a file, the number of calls each rule counted is written to it
// at the end of the program, one line per rule.
//
// Everything here is done without allocating and through system calls of its own, so that a
// rule never meets another.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Call { kRead, kWrite, kFsync, kMalloc };

struct Rule {
  Call call;
  char pattern[256];
  unsigned long first;
  bool onwards;
  int error;   // the call fails with this, or
  int signal;  // this is raised before it goes ahead
  std::atomic<bool> armed;
  std::atomic<unsigned long> counted;
};

constexpr int kMaxRules = 8;
constinit Rule rules[kMaxRules]{};
constinit int ruleCount = 0;

bool parseCall(const char* text, Call& call) {
  const struct {
    const char* name;
    Call call;
  } calls[] = {{"read", Call::kRead},
               {"write", Call::kWrite},
               {"fsync", Call::kFsync},
               {"malloc", Call::kMalloc}};
  for (const auto& known : calls)
    if (std::strcmp(text, known.name) == 0) return call = known.call, true;
  return false;
}

bool parseEffect(const char* text, Rule& rule) {
  if (std::strcmp(text, "count") == 0) return true;
  // A real-time signal has no name of its own: SIG34.
  char* end;
  long given = std::strncmp(text, "SIG", 3) == 0 ? std::strtol(text + 3, &end, 10) : 0;
  if (given > 0 && given < NSIG && *end == '\0') return rule.signal = static_cast<int>(given), true;
  for (int number = 1; number < NSIG; ++number) {
    const char* name = sigabbrev_np(number);
    if (name != nullptr && std::strncmp(text, "SIG", 3) == 0 && std::strcmp(text + 3, name) == 0)
      return rule.signal = number, true;
  }
  for (int number = 1; number < 200; ++number) {
    const char* name = strerrorname_np(number);
    if (name != nullptr && std::strcmp(text, name) == 0) return rule.error = number, true;
  }
  return false;
}

// Splits off the text up to `separator`, in place; the rest follows it.
char* field(char*& text, char separator) {
  char* start = text;
  char* end = std::strchr(text, separator);
  if (end == nullptr) {
    text += std::strlen(text);
  } else {
    *end = '\0';
    text = end + 1;
  }
  return start;
}

[[noreturn]] void refuse(const char* rule) {
  char message[600];
  int length = std::snprintf(message, sizeof message, "faults: cannot read the rule '%s'\n", rule);
  syscall(SYS_write, 2, message, static_cast<std::size_t>(length));
  _exit(125);
}

bool parseRule(char* text, Rule& rule) {
  char* call = field(text, ',');
  char* pattern = field(text, ',');
  char* count = field(text, ',');
  char* effect = text;
  char* end;
  rule.first = std::strtoul(count, &end, 10);
  rule.onwards = *end == '+';
  if (!parseCall(call, rule.call) || rule.first == 0 || end == count ||
      end[rule.onwards ? 1 : 0] != '\0' || std::strlen(pattern) >= sizeof rule.pattern ||
      !parseEffect(effect, rule))
    return false;
  std::strcpy(rule.pattern, pattern);
  rule.armed = rule.call != Call::kMalloc || pattern[0] == '\0';
  return true;
}

__attribute__((constructor)) void readRules() {
  const char* given = std::getenv("HOSTILE_FAULTS");
  if (given == nullptr) return;
  static char text[4096];
  if (std::strlen(given) >= sizeof text) refuse(given);
  std::strcpy(text, given);
  char* rest = text;
  while (*rest != '\0') {
    char* one = field(rest, ';');
    if (*one == '\0') continue;
    char copy[600];
    std::snprintf(copy, sizeof copy, "%s", one);
    if (ruleCount == kMaxRules || !parseRule(one, rules[ruleCount])) refuse(copy);
    ++ruleCount;
  }
}

__attribute__((destructor)) void reportCounts() {
  const char* path = std::getenv("HOSTILE_FAULTS_REPORT");
  if (path == nullptr) return;
  int fd =
      static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, 0644));
  if (fd < 0) return;
  for (int i = 0; i < ruleCount; ++i) {
    char line[32];
    int length = std::snprintf(line, sizeof line, "%lu\n", rules[i].counted.load());
    syscall(SYS_write, fd, line, static_cast<std::size_t>(length));
  }
  syscall(SYS_close, fd);
}

bool fdMatches(const char* pattern, int fd) {
  if (pattern[0] == '\0') return true;
  if (pattern[0] == '#') return std::atoi(pattern + 1) == fd;
  char link[32], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  long length = syscall(SYS_readlinkat, AT_FDCWD, link, target, sizeof target - 1);
  if (length < 0) return false;
  target[length] = '\0';
  return std::strstr(target, pattern) != nullptr;
}

// Counts the call against every rule for it; the error it is to fail with, or 0.
int fault(Call call, int fd) {
  int error = 0;
  for (int i = 0; i < ruleCount; ++i) {
    Rule& rule = rules[i];
    if (rule.call != call || !rule.armed || (call != Call::kMalloc && !fdMatches(rule.pattern, fd)))
      continue;
    unsigned long n = ++rule.counted;
    if (n != rule.first && !(rule.onwards && n > rule.first)) continue;
    if (rule.signal != 0) ::raise(rule.signal);
    if (rule.error != 0) error = rule.error;
  }
  return error;
}

// A path opened or created from now on: the allocation rules waiting for it start counting.
void opened(const char* path) {
  for (int i = 0; i < ruleCount; ++i)
    if (rules[i].call == Call::kMalloc && std::strstr(path, rules[i].pattern) != nullptr)
      rules[i].armed = true;
}

long failWith(int error) {
  errno = error;
  return -1;
}

[[maybe_unused]] void* noMemory() {
  errno = ENOMEM;
  return nullptr;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* data, size_t size) {
  if (int error = fault(Call::kRead, fd)) return failWith(error);
  return syscall(SYS_read, fd, data, size);
}

ssize_t __read_chk(int fd, void* data, size_t size, size_t) { return read(fd, data, size); }

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  if (int error = fault(Call::kRead, fd)) return failWith(error);
  return syscall(SYS_pread64, fd, data, size, offset);
}

ssize_t pread64(int fd, void* data, size_t size, off_t offset) {
  return pread(fd, data, size, offset);
}

ssize_t write(int fd, const void* data, size_t size) {
  if (int error = fault(Call::kWrite, fd)) return failWith(error);
  return syscall(SYS_write, fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  if (int error = fault(Call::kWrite, fd)) return failWith(error);
  return syscall(SYS_pwrite64, fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
  return pwrite(fd, data, size, offset);
}

int fsync(int fd) {
  if (int error = fault(Call::kFsync, fd)) return static_cast<int>(failWith(error));
  return static_cast<int>(syscall(SYS_fsync, fd));
}

int fdatasync(int fd) {
  if (int error = fault(Call::kFsync, fd)) return static_cast<int>(failWith(error));
  return static_cast<int>(syscall(SYS_fdatasync, fd));
}

int openat(int directory, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  long fd = syscall(SYS_openat, directory, path, flags, mode);
  if (fd >= 0) opened(path);
  return static_cast<int>(fd);
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = flags & (O_CREAT | O_TMPFILE) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  return openat(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = flags & (O_CREAT | O_TMPFILE) ? va_arg(arguments, mode_t) : 0;
  va_end(arguments);
  return openat(AT_FDCWD, path, flags, mode);
}

int mkostemp(char* pattern, int flags) {
  using Real = int (*)(char*, int);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mkostemp"));
  int fd = real(pattern, flags);
  if (fd >= 0) opened(pattern);
  return fd;
}

#ifdef FAULT_ALLOCATIONS
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t size) {
  if (fault(Call::kMalloc, -1)) return noMemory();
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  if (fault(Call::kMalloc, -1)) return noMemory();
  return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size) {
  if (fault(Call::kMalloc, -1)) return noMemory();
  return __libc_realloc(old, size);
}

void* memalign(size_t alignment, size_t size) {
  if (fault(Call::kMalloc, -1)) return noMemory();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, size_t alignment, size_t size) {
  void* memory = memalign(alignment, size);
  if (memory == nullptr) return ENOMEM;
  *result = memory;
  return 0;
}
#endif
}

#include "base/platform.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

const char* errorDescription(int error) { return strerrordesc_np(error); }

bool isTerminal(int fd) { return ::isatty(fd) != 0; }

WindowSize terminalWindow(int fd) {
  winsize size{};
  if (!isTerminal(fd) || ::ioctl(fd, TIOCGWINSZ, &size) != 0) return WindowSize{};
  return WindowSize{size.ws_row, size.ws_col};
}

// For the main thread it is found from the stack limit in force at the first call, which comes
// after main has raised it.
std::uintptr_t stackEnd() {
  pthread_attr_t attributes;
  void* lowest = nullptr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
  }
  return reinterpret_cast<std::uintptr_t>(lowest);
}

mode_t creationMask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

int reserveFileSpace(int fd, off_t size) { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }

bool systemRandom(void* bytes, std::size_t size) {
  return ::getrandom(bytes, size, GRND_NONBLOCK) == static_cast<ssize_t>(size);
}

std::size_t usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
}

// A thread's stack and its own malloc arena are address space that a limit on it counts, as the
// memory budget does: a thread takes the stack limit in force for its stack (raised for deep
// nesting on the main thread, which alone recurses), and each arena reserves 64 MB. The other
// threads get a small stack and share the main thread's arenas; the large buffers they fill are
// mapped on their own anyway.
void limitThreadMemory() {
  constexpr std::size_t kThreadStack = std::size_t{1} << 20;
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    pthread_attr_setstacksize(&attributes, kThreadStack);
    pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
  }
  mallopt(M_ARENA_MAX, 1);
}

double physicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<double>(pages) * static_cast<double>(pageSize);
}

// /proc/self/statm: total, resident, shared, text, library, data and stack, in pages.
Machine::MemoryUse memoryUse() {
  static const double pageSize = static_cast<double>(sysconf(_SC_PAGESIZE));
  double size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm == nullptr) return {};
  bool read = std::fscanf(statm, "%lf %lf %lf %lf %lf %lf", &size, &resident, &shared, &text,
                          &library, &data) == 6;
  std::fclose(statm);
  if (!read) return {};
  return {size * pageSize, resident * pageSize, data * pageSize};
}

}  // namespace platform

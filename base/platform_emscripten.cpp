#include <emscripten.h>
#include <emscripten/heap.h>
#include <emscripten/stack.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/platform.h"

namespace {

// Under node a descriptor is a terminal only when node says so: emscripten says yes to any.
EM_JS(int, nodeTerminal, (int fd), {
  return typeof process == "object" && typeof require == "function" && require("tty").isatty(fd)
             ? 1
             : 0;
});

// Emscripten starts with a mask of 0777, under which a new file could not be read back: node's
// own mask, else the usual one.
EM_JS(int, hostCreationMask, (), {
  return typeof process == "object" && typeof process.umask == "function" ? process.umask() : 18;
});

platform::WindowSize pageWindow;

}  // namespace

namespace platform {

const char* errorDescription(int error) { return std::strerror(error); }

bool isTerminal(int fd) { return nodeTerminal(fd) != 0; }

WindowSize terminalWindow(int) { return pageWindow; }

void setPageWindow(WindowSize size) { pageWindow = size; }

// The pthread calls answer 0 here; emscripten knows its one stack.
std::uintptr_t stackEnd() { return emscripten_stack_get_end(); }

mode_t creationMask() { return static_cast<mode_t>(hostCreationMask()); }

int reserveFileSpace(int, off_t) {
  errno = EOPNOTSUPP;
  return -1;
}

bool systemRandom(void* bytes, std::size_t size) { return getentropy(bytes, size) == 0; }

// Threads would need the page to be cross-origin isolated: the loops run on the one thread.
std::size_t usableCores() { return 1; }

void limitThreadMemory() {}

// The heap is all the memory there is, up to the most it may grow to.
double physicalMemory() { return static_cast<double>(emscripten_get_heap_max()); }

// What the allocator holds: the heap never shrinks, and what was given back is taken again.
Machine::MemoryUse memoryUse() {
  auto held = static_cast<double>(mallinfo().uordblks);
  return {held, held, held};
}

}  // namespace platform

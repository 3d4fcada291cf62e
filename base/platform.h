#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "base/machine.h"

// What the program asks of the system that Linux with glibc answers one way and the WebAssembly
// build (emscripten, under node or in a browser page) another: each question a function, its
// answer in platform.cpp or platform_emscripten.cpp, whichever the build takes.
namespace platform {

// The text of an error number, without the number; nullptr when it has none.
const char* errorDescription(int error);

// True when `fd` is a terminal (under node, a pipe is none).
bool isTerminal(int fd);

// A terminal window's size in characters; zeros when there is no window.
struct WindowSize {
  unsigned short rows = 0;
  unsigned short columns = 0;
};
// The window the terminal at `fd` draws in, zeros when `fd` is no terminal. In a page, the size
// the page last gave (setPageWindow).
WindowSize terminalWindow(int fd);
// The page's terminal window, as its size changes (the page's build only).
void setPageWindow(WindowSize size);

// The lowest address of the running thread's stack, 0 when unknown (stacks grow down on every
// machine we build for).
std::uintptr_t stackEnd();

// The permission bits that a new file's mode leaves out (the umask).
mode_t creationMask();

// Reserves room for `size` bytes of `fd` without changing its size: 0, or -1 with errno set.
int reserveFileSpace(int fd, off_t size);

// Fills `bytes` with the system's randomness without waiting for it; false when it has none yet.
bool systemRandom(void* bytes, std::size_t size);

// The cores the process may run on, at least 1; 1 where no thread may be started.
std::size_t usableCores();
// Threads started after this take a small stack and share the main thread's memory arenas.
void limitThreadMemory();

// The most memory the machine (or, in WebAssembly, the heap) can hold; 0 when unknown. What the
// process holds now, as the system counts it (RealMachine's answers); zeros when it cannot tell.
double physicalMemory();
Machine::MemoryUse memoryUse();

}  // namespace platform

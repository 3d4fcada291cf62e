#include "base/stack.h"

#include <pthread.h>

#include <cstdint>

namespace {

// What the deepest work of a statement below its last level of nesting takes: an operator,
// its index, the display of a result. A sanitizer build's frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kReserve = 512 << 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kReserve = 512 << 10;
#else
constexpr std::size_t kReserve = 96 << 10;
#endif
#else
constexpr std::size_t kReserve = 96 << 10;
#endif

// The lowest address of the thread's stack (stacks grow down on every machine we build for).
// For the main thread it is found from the stack limit in force at the first call, which comes
// after main has raised it.
std::uintptr_t stackEnd() {
  thread_local const std::uintptr_t end = [] {
    pthread_attr_t attributes;
    void* lowest = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstack(&attributes, &lowest, &size);
      pthread_attr_destroy(&attributes);
    }
    return reinterpret_cast<std::uintptr_t>(lowest);
  }();
  return end;
}

}  // namespace

std::size_t stackLeft() {
  // The frame itself, not a local: a sanitizer may keep locals on a stack of its own.
  auto at = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  std::uintptr_t end = stackEnd();
  return at > end ? at - end : 0;
}

bool stackRunningLow() { return stackLeft() < kReserve; }

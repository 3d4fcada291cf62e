#include "base/stack.h"

#include <cstdint>

#include "base/platform.h"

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

// The lowest address of the thread's stack, asked once a thread.
std::uintptr_t stackEnd() {
  thread_local const std::uintptr_t end = platform::stackEnd();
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

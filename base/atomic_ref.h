#pragma once

#include <atomic>

// std::atomic_ref where the standard library has it; the WebAssembly build's (LLVM 14's) has
// not, and gets the operations the tables shared by threads take, on the compiler's builtins.
#if defined(__cpp_lib_atomic_ref)
template <typename T>
using AtomicRef = std::atomic_ref<T>;
#else
template <typename T>
class AtomicRef {
 public:
  explicit AtomicRef(T& value) : value_(value) {}
  T load(std::memory_order order) const {
    T seen;
    __atomic_load(&value_, &seen, static_cast<int>(order));
    return seen;
  }
  void store(T value, std::memory_order order) {
    __atomic_store(&value_, &value, static_cast<int>(order));
  }
  bool compare_exchange_weak(T& expected, T desired, std::memory_order success,
                             std::memory_order failure) {
    return __atomic_compare_exchange(&value_, &expected, &desired, true, static_cast<int>(success),
                                     static_cast<int>(failure));
  }
  T fetch_add(T added, std::memory_order order) {
    return __atomic_fetch_add(&value_, added, static_cast<int>(order));
  }

 private:
  T& value_;
};
#endif

#pragma once

#include <utility>

// Gives `place` a value for the scope and its own back after, however the scope ends.
template <typename T>
class ScopedValue {
 public:
  ScopedValue(T& place, T value) : place_(place), was_(std::exchange(place, std::move(value))) {}
  ~ScopedValue() { place_ = std::move(was_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& place_;
  T was_;
};

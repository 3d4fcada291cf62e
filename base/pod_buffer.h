#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// A growable array of plain values in memory from malloc. Growing it is a realloc, which for a
// large buffer the C library does by moving page mappings instead of copying: a column of a
// hundred megabytes then grows without a second copy of itself, in time or in memory.
template <typename T>
class PodBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodBuffer() = default;
  PodBuffer(const PodBuffer& other) {
    reserve(other.size_);
    if (other.size_ > 0) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
    size_ = other.size_;
  }
  PodBuffer(PodBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  PodBuffer& operator=(PodBuffer other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~PodBuffer() { std::free(data_); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t index) {
    assert(index < size_);
    return data_[index];
  }
  const T& operator[](std::size_t index) const {
    assert(index < size_);
    return data_[index];
  }
  T& back() { return (*this)[size_ - 1]; }

  // Room for `count` values in all; throws std::bad_alloc, changing nothing, when there is none.
  void reserve(std::size_t count) {
    if (!tryReserve(count)) throw std::bad_alloc();
  }
  // The same, false instead of throwing.
  [[nodiscard]] bool tryReserve(std::size_t count) noexcept {
    if (count <= capacity_) return true;
    if (count > SIZE_MAX / sizeof(T)) return false;
    void* grown = std::realloc(data_, count * sizeof(T));
    if (grown == nullptr) return false;
    data_ = static_cast<T*>(grown);
    capacity_ = count;
    return true;
  }
  void append(const T* values, std::size_t count) {
    growFor(count);
    if (count > 0) std::memcpy(data_ + size_, values, count * sizeof(T));
    size_ += count;
  }
  void push_back(const T& value) { append(&value, 1); }
  // Appends `count` values left for the caller to write, so that threads may write them at
  // once; returns where they begin.
  T* appendUnset(std::size_t count) {
    growFor(count);
    size_ += count;
    return data_ + size_ - count;
  }
  // New values are zero.
  void resize(std::size_t count) {
    if (count > size_) {
      growFor(count - size_);
      std::memset(static_cast<void*>(data_ + size_), 0, (count - size_) * sizeof(T));
    }
    size_ = count;
  }
  void clear() { size_ = 0; }

 private:
  // Doubling, so that appending one value at a time stays linear.
  void growFor(std::size_t more) {
    if (more > capacity_ - size_) reserve(std::max(size_ + more, 2 * capacity_));
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

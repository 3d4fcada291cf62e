#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/pod_buffer.h"

// Up to 256 distinct short values of one column, each known by a one-byte code, so that a value
// that repeats is held once and the groups of a column can hold codes instead of bytes. It grows
// with its entries from a few bytes; when it cannot, for want of codes or of memory, a value is
// simply not coded and stays as text.
class ValueDictionary {
 public:
  static constexpr std::size_t kCodes = 256;
  static constexpr std::size_t kLongest = 24;

  std::size_t size() const { return bounds_.empty() ? 0 : bounds_.size() - 1; }
  // REQUIRES: code < size().
  std::string_view entry(std::uint8_t code) const {
    return std::string_view(text_.data() + bounds_[code], bounds_[code + 1] - bounds_[code]);
  }
  // The code of `value` into `code`, given one now if it is new and fewer than `codes` are
  // given; false when the value has none. Never throws.
  bool code(std::string_view value, std::uint8_t& code, std::size_t codes);
  std::size_t storageBytes() const {
    return text_.size() + sizeof(std::uint32_t) * bounds_.size() +
           sizeof(std::uint16_t) * slots_.size();
  }

 private:
  static std::size_t hash(std::string_view value);
  // Room for one more entry of `bytes` bytes; false when there is no memory for it.
  bool makeRoom(std::size_t bytes);

  PodBuffer<char> text_;
  PodBuffer<std::uint32_t> bounds_;  // entry c is text_[bounds_[c], bounds_[c + 1])
  PodBuffer<std::uint16_t> slots_;   // 0 is free, else a code + 1; at most half full
};

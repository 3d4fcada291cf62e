#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// A value read from a column: a view of bytes the column holds, or the text of a value the
// column holds as a number, written into the cell itself. The text stays valid while the cell
// does and the column is unchanged: a view of a temporary cell lasts to the end of its
// statement only, so a value kept longer is kept as a Cell or a string.
class Cell {
 public:
  static constexpr std::size_t kLongestPrefix = 12;
  static constexpr std::size_t kLongestDigits = 16;

  Cell(std::string_view held)
      : held_(held.data()), size_(static_cast<std::uint32_t>(held.size())) {}
  // REQUIRES: prefix.size() <= kLongestPrefix, number < 10^kLongestDigits.
  Cell(std::string_view prefix, std::uint64_t number) : size_(render(text_, prefix, number)) {}

  std::string_view view() const { return std::string_view(held_ ? held_ : text_, size_); }
  operator std::string_view() const& { return view(); }
  // A view of a temporary cell would outlive its text: view() says it is meant.
  operator std::string_view() const&& = delete;
  std::size_t size() const { return size_; }

  friend bool operator==(const Cell& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Cell& a, const Cell& b) { return a.view() == b.view(); }

  // From the number's bit width, about log10(2) times it, then one comparison: no division.
  static std::size_t digits(std::uint64_t number) {
    static constexpr auto kPowers = [] {
      std::array<std::uint64_t, 20> powers{1};
      for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
      return powers;
    }();
    std::size_t guess = static_cast<std::size_t>(std::bit_width(number | 1)) * 1233 >> 12;
    return guess + ((number | 1) >= kPowers[guess]);
  }
  // Adds one to the decimal digits from `first` up to `last`, unless they are all nines; false
  // then, with the digits unchanged.
  static bool increment(char* first, char* last) {
    char* at = last;
    while (at != first && at[-1] == '9') --at;
    if (at == first) return false;
    ++at[-1];
    for (; at != last; ++at) *at = '0';  // mostly none: a library call would cost more
    return true;
  }
  // Writes `prefix` then the decimal digits of `number` at `into`; returns their length.
  static std::uint32_t render(char* into, std::string_view prefix, std::uint64_t number) {
    if (!prefix.empty()) std::memcpy(into, prefix.data(), prefix.size());  // may be no pointer
    char* end =
        std::to_chars(into + prefix.size(), into + prefix.size() + kLongestDigits, number).ptr;
    return static_cast<std::uint32_t>(end - into);
  }

 private:
  const char* held_ = nullptr;  // none when the text is the cell's own
  std::uint32_t size_;
  char text_[kLongestPrefix + kLongestDigits];
};

// A value that ends in a number written the one way a number is written: up to
// Cell::kLongestDigits digits, no leading zero unless the number is 0 alone, after a prefix of at
// most Cell::kLongestPrefix bytes that ends in no digit. Such a value is its prefix and the
// number, and renders back to the very same bytes; "07", "x007" and "1e5x" are no such values.
struct NumberText {
  static constexpr std::uint64_t kLargestScale = 1000000000000000;  // 10^(kLongestDigits - 1)
  std::string_view prefix;
  std::uint64_t number = 0;

  static bool split(std::string_view value, NumberText& into) {
    // From the last byte back, the digits and their number at once.
    std::size_t begin = value.size();
    std::uint64_t number = 0;
    std::uint64_t scale = 1;
    for (; begin > 0; --begin) {
      auto digit = static_cast<unsigned char>(value[begin - 1] - '0');
      if (digit > 9) break;
      if (scale > kLargestScale) return false;
      number += digit * scale;
      scale *= 10;
    }
    std::size_t digits = value.size() - begin;
    if (digits == 0 || begin > Cell::kLongestPrefix || (value[begin] == '0' && digits > 1))
      return false;
    into.prefix = value.substr(0, begin);
    into.number = number;
    return true;
  }
};

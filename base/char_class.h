#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// The character classes the program reads text by, in one table (as a lexer's ctype): the white
// space tokens are split at, the digits of a number, the letters of a name. Bytes past ASCII
// belong to none.
namespace chars {

enum Class : std::uint8_t { kWhite = 1, kDigit = 2, kLetter = 4 };

inline constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) classes[c] = kWhite;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<std::size_t>(c)] = kDigit;
  for (int c = 'a'; c <= 'z'; ++c) classes[static_cast<std::size_t>(c)] = kLetter;
  for (int c = 'A'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = kLetter;
  return classes;
}();

inline bool is(char c, Class of) { return kClasses[static_cast<unsigned char>(c)] & of; }
inline bool isWhite(char c) { return is(c, kWhite); }
inline bool isDigit(char c) { return is(c, kDigit); }
inline bool isLetter(char c) { return is(c, kLetter); }

// The white space eight bytes at once, as one word: lines are read so, where tokens are short and
// a byte at a time would test and branch for each. The top bit of each byte of a result is set
// where that byte of `word` is of the class.
inline constexpr std::uint64_t kOnes = 0x0101010101010101;
inline constexpr std::uint64_t kTops = 0x8080808080808080;
// REQUIRES: eight bytes from `at`.
inline std::uint64_t wordAt(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}
// Tab, line feed, vertical tab, form feed and carriage return: 9 to 13.
inline std::uint64_t controlWhiteBytes(std::uint64_t word) {
  std::uint64_t low = word & ~kTops;  // each byte below 0x80, so no sum below carries out of it
  std::uint64_t from9 = low + (0x80 - 9) * kOnes;
  std::uint64_t from14 = low + (0x80 - 14) * kOnes;
  return ~word & from9 & ~from14 & kTops;
}
inline std::uint64_t blankBytes(std::uint64_t word) {
  std::uint64_t notBlank = ((word & ~kTops) ^ (0x20 * kOnes)) + 0x7F * kOnes;
  return ~word & ~notBlank & kTops;
}
inline std::uint64_t whiteBytes(std::uint64_t word) {
  return controlWhiteBytes(word) | blankBytes(word);
}

}  // namespace chars

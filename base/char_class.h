#pragma once

#include <array>
#include <cstdint>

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

}  // namespace chars

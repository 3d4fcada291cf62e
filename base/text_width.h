#pragma once

#include <cstddef>
#include <string_view>

// One character of UTF-8: its code point and its length in bytes; a byte that starts no
// well-formed character is a character of its own, with no code point.
struct Utf8Char {
  char32_t point;
  std::size_t length;
  bool valid;
};

// The character that begins `text`. REQUIRES: `text` is not empty.
Utf8Char decodeUtf8(std::string_view text);

// How many terminal columns text takes: its bytes read as UTF-8, a wide character (CJK,
// fullwidth forms, most emoji) two, a combining mark or other zero-width character none, a
// control character none, and a byte that starts no character one, as a terminal draws it.
std::size_t displayWidth(std::string_view text);

// The longest start of `text`, ending between characters, that takes at most `columns`
// columns. A zero-width character stays with the one before it.
std::string_view fittingPrefix(std::string_view text, std::size_t columns);

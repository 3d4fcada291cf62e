#pragma once

#include <algorithm>
#include <string_view>

// Case as the statement words know it: ASCII letters only, whatever the locale, so that a byte
// of another script is never taken for a letter.
namespace ascii {

template <typename Char>
constexpr Char lowered(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <typename Char>
bool sameIgnoringCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Char x, Char y) {
           return lowered(x) == lowered(y);
         });
}

template <typename Char>
bool startsIgnoringCase(std::basic_string_view<Char> text, std::basic_string_view<Char> prefix) {
  return text.size() >= prefix.size() && sameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace ascii

#pragma once

#include <cstring>
#include <string_view>

// Equality of two texts that are most often a few bytes long, as names, statement words and the
// prefixes of numbers are: compared in place, where a call to the C library's memcmp would cost
// more than the comparison.
inline bool sameShortText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() > 8) return std::memcmp(a.data(), b.data(), a.size()) == 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

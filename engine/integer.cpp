#include "engine/integer.h"

#include "base/char_class.h"

namespace {

using chars::isDigit;

// Past the white space and the sign that begin `text`: where the digits would begin.
std::size_t afterSign(std::string_view text, bool& negative) {
  std::size_t i = 0;
  while (i < text.size() && chars::isWhite(text[i])) ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  return i;
}

}  // namespace

std::optional<std::int32_t> toInteger(std::string_view text) {
  bool negative;
  std::size_t i = afterSign(text, negative);
  if (i == text.size() || !isDigit(text[i])) return std::nullopt;
  std::int64_t magnitude = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > std::int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Digits right after the sign read on into the number's; anything else ends the reading, or
// fails it, within the prefix.
IntegerReading::IntegerReading(std::string_view prefix) {
  if (afterSign(prefix, negative_) == prefix.size()) return;
  signs_ = false;
  fixed_ = toInteger(prefix);
}

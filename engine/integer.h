#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The base-10 rule used wherever a number is read from text: leading white space, an optional
// sign, then digits up to the first other character, which ends the number. Empty when no digit
// follows the sign or the value lies outside the 32-bit signed range.
std::optional<std::int32_t> toInteger(std::string_view text);

// How toInteger reads the text of `prefix` followed by a number's digits, known from the prefix
// alone: the number itself, signed, when the prefix is white space and a sign at most; else what
// the prefix reads as, whatever the number. REQUIRES: the prefix ends in no digit.
class IntegerReading {
 public:
  explicit IntegerReading(std::string_view prefix);
  std::optional<std::int32_t> of(std::uint64_t number) const {
    if (!signs_) return fixed_;
    if (number > (negative_ ? std::uint64_t{INT32_MAX} + 1 : std::uint64_t{INT32_MAX}))
      return std::nullopt;
    return static_cast<std::int32_t>(negative_ ? -static_cast<std::int64_t>(number)
                                               : static_cast<std::int64_t>(number));
  }

 private:
  bool signs_ = true;  // the prefix is white space and a sign at most
  bool negative_ = false;
  std::optional<std::int32_t> fixed_;
};

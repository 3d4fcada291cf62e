#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The base-10 rule used wherever a number is read from text: leading white space, an optional
// sign, then digits up to the first other character, which ends the number. Empty when no digit
// follows the sign or the value lies outside the 32-bit signed range.
std::optional<std::int32_t> toInteger(std::string_view text);

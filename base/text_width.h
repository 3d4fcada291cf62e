#pragma once

#include <cstddef>
#include <string_view>

// How many terminal columns text takes: its bytes read as UTF-8, a wide character (CJK,
// fullwidth forms, most emoji) two, a combining mark or other zero-width character none, a
// control character none, and a byte that starts no character one, as a terminal draws it.
std::size_t displayWidth(std::string_view text);

// The longest start of `text`, ending between characters, that takes at most `columns`
// columns. A zero-width character stays with the one before it.
std::string_view fittingPrefix(std::string_view text, std::size_t columns);

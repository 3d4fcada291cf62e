#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `text` with each line wider than `width` columns broken at blanks: a line goes on below,
// indented two more than the line it continues. A word wider than the window stays whole on a
// line of its own. Width 0 leaves the text as it is (no window: a pipe, a file).
std::string wrapped(std::string_view text, std::size_t width);

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "parser/session.h"

// What SAVE NAME ; typed as `line` would replace that a person may not mean to lose: when
// NAME.txt holds more statements than it would write, or is a file this run replayed (OPEN)
// and would hold other statements than those it holds, the file and the warning that says so;
// nothing for any other line or file.
struct Replacing {
  std::string file, warning;
};
std::optional<Replacing> saveWouldReplace(const Session& session, std::string_view line);

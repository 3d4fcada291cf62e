#pragma once

#include <string>

#include "engine/notices.h"

// The line that explains a notice to a person at the terminal, its cause and the fix: it
// begins "hint: " and has no end of line.
std::string hintText(const Notice& notice);

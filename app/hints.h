#pragma once

#include <string>

#include "parser/notices.h"

// The line that explains a notice to a person at the terminal, its cause and the fix: it
// begins "hint: " (but for a report of what a statement did, Saved) and has no end of line. Of a
// statement that was `kept` (UNDO can take it back), a hint that calls it probably a mistake ends
// by saying how to take it back.
std::string hintText(const Notice& notice, bool kept = false);
// The notice's cause and fix alone, as a message on standard error words it.
std::string noticeText(const Notice& notice);

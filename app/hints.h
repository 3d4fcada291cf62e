#pragma once

#include <string>
#include <string_view>

#include "parser/notices.h"

// The line that explains a notice to a person at the terminal, its cause and the fix: it
// begins "hint: " (but for a report of what a statement did, Saved) and has no end of line. A
// fix that says "write ..." gives the whole statement mended when `line`, the statement as
// typed, is given, so that it can be typed in its place; else the part that changes.
std::string hintText(const Notice& notice, std::string_view line = {});
// The notice's cause and fix alone, as a message on standard error words it.
std::string noticeText(const Notice& notice, std::string_view line = {});
// The line after the hints of a statement that was kept when one of them offers UNDO: a
// mistake, or a relation stored under a name stored already.
inline constexpr std::string_view kUndoNote = "hint: UNDO ; takes the statement back";
bool offersUndo(const Notice& notice);

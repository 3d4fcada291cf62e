#pragma once

#include <cstddef>

#include "base/visible_controls.h"
#include "parser/session.h"
#include "table/display_modes.h"

// Where the program's output is drawn: borders of box-drawing characters when the locale of
// the environment is UTF-8 (LANG, LC_CTYPE, LC_ALL), ASCII otherwise; the window's width at a
// terminal, none for a pipe or a file.
DisplayFrame outputFrame();

// The window's columns when standard output is a terminal, 0 otherwise.
std::size_t windowColumns();

// How the terminal reads the bytes it is sent: byte by byte when the locale of the environment
// names an encoding other than UTF-8, else UTF-8.
// What is printed at a terminal shows its control characters in this encoding's visible form
// (base/visible_controls.h).
visible_controls::Encoding terminalEncoding();

// Shows `relation` in the session's display mode as a terminal wants it: fitted to the window as it
// is at each display, and a display taller than the window through the pager ($PAGER, else less
// told to quit when the text fits one screen, to pass colours through and to leave the screen
// as it was) unless PAGER OFF ; said otherwise. COLUMNS, the display every run had before the
// other modes, is never paged. A pager that cannot be started leaves the display on standard
// output.
void showAtTerminal(Session& session, const Relation& relation);

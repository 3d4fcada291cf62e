#pragma once

#include <span>

#include "parser/session.h"

// The terminal's own statements, each word with its handler, for the session to read at a
// terminal. A new one is an entry in this table.
std::span<const TerminalStatement> terminalStatements();

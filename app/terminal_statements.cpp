/*
 * Binds each word to its handler in one constant table and gives callers a read-only view of it,
 * so that dispatch needs no code of its own here.
 */
#include "app/terminal_statements.h"

#include <array>

#include "app/help.h"
#include "app/undo_statement.h"
#include "app/view_statements.h"
#include "parser/teaching_commands.h"

namespace {

// clang-format off
constexpr std::array kTerminalStatements{
    TerminalStatement{"HELP", helpStatement},
    TerminalStatement{"UNDO", undoStatement},
    TerminalStatement{"MODE", modeStatement},
    TerminalStatement{"TRACE", traceStatement},
    TerminalStatement{"TIMER", timerStatement},
    TerminalStatement{"PAGER", pagerStatement},
    TerminalStatement{"EXPLAIN", explainStatement},
    TerminalStatement{"LATEX", latexStatement},
    TerminalStatement{"SQL", sqlStatement},
    TerminalStatement{"COMPARE", compareStatement},
};
// clang-format on

}  // namespace

// The span stays valid for the whole run, because the array it points into has static storage.
std::span<const TerminalStatement> terminalStatements() { return kTerminalStatements; }

#include "app/terminal_statements.h"

#include <array>

#include "app/help.h"
#include "app/view_statements.h"

namespace {

constexpr std::array kTerminalStatements{
    TerminalStatement{"HELP", helpStatement},   TerminalStatement{"MODE", modeStatement},
    TerminalStatement{"TRACE", traceStatement}, TerminalStatement{"TIMER", timerStatement},
    TerminalStatement{"PAGER", pagerStatement},
};

}  // namespace

std::span<const TerminalStatement> terminalStatements() { return kTerminalStatements; }

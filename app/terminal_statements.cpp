#include "app/terminal_statements.h"

#include <array>

#include "app/help.h"

namespace {

constexpr std::array kTerminalStatements{
    TerminalStatement{"HELP", helpStatement},
};

}  // namespace

std::span<const TerminalStatement> terminalStatements() { return kTerminalStatements; }

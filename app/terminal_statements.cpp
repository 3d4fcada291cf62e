/*
 * Ties each of the terminal's statement words, at compile time, to its handler and to a form, the
 * sequence of places that may follow the word. Statements with the same grammar share a form, as
 * TIMER, PAGER and STRICT do; UNDO's is empty, since it takes nothing after it.
 */
#include "app/terminal_statements.h"

#include <array>

#include "app/help.h"
#include "app/undo_statement.h"
#include "app/view_statements.h"
#include "parser/teaching_commands.h"
#include "table/display_modes.h"

namespace {

constexpr std::string_view kOnOff[] = {"ON", "OFF"};
constexpr std::string_view kSteps[] = {"STEPS"};

// help -> [ WORD ]    mode -> [ MODE ]    trace, timer, pager, strict -> [ "ON" | "OFF" ]
// explain -> [ "STEPS" ] expression    latex, sql -> expression    compare -> operand operand
constexpr FormPlace kHelpForm[] = {{Slot::kStatementWord}};
constexpr FormPlace kModeForm[] = {{Slot::kWords, kDisplayModeWords}};
constexpr FormPlace kSwitchForm[] = {{Slot::kWords, kOnOff}};
// A list apart from kOnOff: FULL added there would also become a word of TIMER, PAGER and STRICT.
constexpr std::string_view kOnOffFull[] = {"ON", "OFF", "FULL"};
constexpr FormPlace kTraceForm[] = {{Slot::kWords, kOnOffFull}};
// Places stand in the order typed; STEPS may be left out, as in EXPLAIN R ;
constexpr FormPlace kExplainForm[] = {{Slot::kOptionalWords, kSteps}, {Slot::kExpression}};
constexpr FormPlace kExpressionForm[] = {{Slot::kExpression}};
constexpr FormPlace kCompareForm[] = {{Slot::kOperands}};

// clang-format off
constexpr std::array kTerminalStatements{
    TerminalStatement{"HELP", helpStatement, kHelpForm},
    TerminalStatement{"UNDO", undoStatement, {}},
    TerminalStatement{"MODE", modeStatement, kModeForm},
    TerminalStatement{"TRACE", traceStatement, kTraceForm},
    TerminalStatement{"TIMER", timerStatement, kSwitchForm},
    TerminalStatement{"PAGER", pagerStatement, kSwitchForm},
    TerminalStatement{"STRICT", strictStatement, kSwitchForm},
    TerminalStatement{"EXPLAIN", explainStatement, kExplainForm},
    TerminalStatement{"LATEX", latexStatement, kExpressionForm},
    TerminalStatement{"SQL", sqlStatement, kExpressionForm},
    TerminalStatement{"COMPARE", compareStatement, kCompareForm},
};
// clang-format on

}  // namespace

// The span views an array of static storage, so it stays valid after the call.
std::span<const TerminalStatement> terminalStatements() { return kTerminalStatements; }

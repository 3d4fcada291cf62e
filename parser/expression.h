#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/notices.h"
#include "parser/session.h"
#include "parser/token_reader.h"

// expression -> "select" "(" condition ")" operand
//             | "project" "(" names ")" operand
//             | "rename" "(" names ")" ( NAME | "(" expression )
//             | NAME [ op right ]
//             | "(" NAME [ op right ]
// operand    -> NAME | "(" ...        (read from the "(" on, as an expression)
// right      -> NAME | "(" ...        op -> "+" | "-" | "*"
// Reads one expression from the front of `tokens` and evaluates it at once. A token that no
// form accepts yields the default result: an empty relation named "TEMP". Nothing after the
// right operand is read. More than 1000 nested sub-expressions are refused.
Relation expression(TokenReader& tokens, Session& session);

// The notice of the tokens never read after an expression read as `read`: those of `tokens`
// from `ahead` on, up to the ";" or ")" that closes them; none when there are none. `operand`
// is the expression's last operand when that is a name, else empty.
std::optional<Notice> leftOver(const TokenReader& tokens, std::size_t ahead, std::string read,
                               std::string_view operand);

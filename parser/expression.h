#pragma once

#include "engine/db_engine.h"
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
Relation expression(TokenReader& tokens, DBEngine& engine);

#pragma once

#include "parser/session.h"
#include "parser/tokenizer.h"

// The terminal's statements that describe an expression rather than store it. Each evaluates
// once, with the evaluation's own trace kept off the screen, and stores nothing. Each takes the
// tokens after its word, still ending with ";"; what follows the expression is not read.

// EXPLAIN [ "STEPS" ] expression ";": the operator tree, with each node's value for STEPS.
void explainStatement(TokenList tokens, Session& session);
// LATEX [ NAME "<-" ] expression ";": the expression (or its assignment to NAME) in
// relational-algebra notation, then a "%" comment on each thing the formula does not show.
void latexStatement(TokenList tokens, Session& session);
// SQL expression ";": one query with the same value.
void sqlStatement(TokenList tokens, Session& session);
// COMPARE operand operand ";", each a stored relation's name or "(" expression ")": whether
// the two hold the same columns and the same tuples, as sets and as bags, and a screenful of
// the tuples that one has and the other lacks.
void compareStatement(TokenList tokens, Session& session);

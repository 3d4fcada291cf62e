#pragma once

#include "engine/catalogue.h"
#include "parser/plan.h"
#include "parser/token_reader.h"

// expression -> "select" "(" condition ")" operand
//             | "project" "(" names ")" operand
//             | "rename" "(" names ")" ( NAME | "(" expression )
//             | NAME [ op right ]
//             | "(" NAME [ op right ]
// operand    -> NAME | "(" ...        (read from the "(" on, as an expression)
// right      -> NAME | "(" ...        op -> "+" | "-" | "*"
// Reads one expression from the front of `tokens` into `tree`, asking `engine` only whether a
// name is stored. A token that no form accepts yields the default result (kNothing). Nothing
// after the right operand is read; a sub-expression reads from its own copy of the tokens, so
// what it reads stays unread in `tokens`. A name after "(" that is not stored gets the lookup's
// message as it is read, and its stand-in. More than 1000 nested sub-expressions are refused.
// A failure leaves in `tree` what was read before it. The positions in `tree` count in the
// token list `tokens` reads.
void readExpression(TokenReader& tokens, const Catalogue& catalogue, PlanNode& tree);

// What may stand next where the reader looks past the end of `typed`, the start of an
// expression: a whole expression (a stored name, an algebra word), an operand (a stored name),
// a relation's name alone ("( NAME"), the columns of a list, or nothing to complete (an
// operator, a new name, or the expression read whole).
enum class Expected { kExpression, kOperand, kRelation, kColumns, kNothing };
Expected expectedAfter(const TokenList& typed, const Catalogue& catalogue);

// condition  -> comparison [ ("&&" | "||") condition ]
// comparison -> ATTRIBUTE OPERATOR ( ATTRIBUTE | "LITERAL )
// Reads the condition of `selection` (its `list`) against the columns of `operand`,
// its operand's value, as the levels of its second child. Connectives group to the right. A
// right operand that is neither a column nor a quoted value stays unread, and the chain goes on
// only when that token is a connective.
void readCondition(PlanNode& selection, const Relation& operand);

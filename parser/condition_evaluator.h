#pragma once

#include <string_view>

#include "parser/session.h"
#include "parser/tokenizer.h"

// condition  -> comparison [ ("&&" | "||") condition ]
// comparison -> ATTRIBUTE OPERATOR ( ATTRIBUTE | "LITERAL )
// Returns a copy of `relation` without the tuples that fail the condition; `relation` is only
// read. Connectives group to the right. With the trace on, each level prints the tokens it has
// still to read and displays the relations that "&&" and "||" combine. A chain of more than 1000
// comparisons is refused before anything is printed.
Relation condition(const TokenList& conditionList, const Relation& relation, Session& session);

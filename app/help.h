#pragma once

#include "engine/db_engine.h"
#include "parser/tokenizer.h"

// HELP ; is the terminal's own statement: it reaches neither the dispatch nor the command log.
bool isHelp(const TokenList& tokens);

// One screen: the statement, expression and condition forms, the token rule, and each stored
// relation with its columns, their types and its tuple count.
void printHelp(const DBEngine& engine);

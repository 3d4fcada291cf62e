#pragma once

#include <string>

#include "engine/db_engine.h"
#include "parser/session.h"
#include "parser/tokenizer.h"

// HELP ; (a terminal statement): one screen of the statement, expression and condition forms,
// the token rule, and each stored relation with its columns, their types and its tuple count.
// Any word between HELP and ";" makes it no statement at all.
void helpStatement(TokenList tokens, Session& session);

// The screen HELP ; shows, before it is wrapped to the window.
std::string helpText(const DBEngine& engine);

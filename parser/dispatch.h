#pragma once

#include <string_view>

#include "parser/session.h"
#include "parser/tokenizer.h"

// The statement intake: tokenizes the line and runs it as the session's terminal statement of
// its word, or else logs it and dispatches it. The tokens are views into `line`, which stays as
// it is until the statement has run. Fails as the statement does (base/failure.h).
void parse(std::string_view line, Session& session);

// statement -> COMMAND-WORD tokens ";" | NAME "<-" expression ";"
// Throws StatementRejected for a list whose last token is not ";".
void par_line(TokenList tokens, Session& session);

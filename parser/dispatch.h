#pragma once

#include <string_view>

#include "engine/db_engine.h"
#include "parser/tokenizer.h"

// The statement intake: logs the line, tokenizes it and dispatches it. A rejected statement ends
// here: its message is printed and the caller goes on. FatalError and ExitRequested pass on to
// the prompt loop.
void parse(std::string_view line, DBEngine& engine);

// statement -> COMMAND-WORD tokens ";" | NAME "<-" expression ";"
// Throws StatementRejected for a list whose last token is not ";".
void par_line(TokenList tokens, DBEngine& engine);

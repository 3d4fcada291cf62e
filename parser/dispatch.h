#pragma once

#include <string_view>

#include "engine/db_engine.h"
#include "parser/tokenizer.h"

// statement intake: logs the line, tokenizes it and dispatches it.
void parse(std::string_view line, DBEngine& engine);

// statement -> COMMAND-WORD tokens ";" | NAME "<-" expression ";"
// A rejected statement ends here: its message is printed and the caller goes on.
void par_line(TokenList tokens, DBEngine& engine);

#pragma once

#include <optional>
#include <string_view>

#include "engine/db_engine.h"
#include "parser/line_reader.h"
#include "parser/tokenizer.h"

// The statement intake: logs the line, tokenizes it and dispatches it. A rejected statement ends
// here: its message is printed and the caller goes on. FatalError and ExitRequested pass on to
// the prompt loop. The tokens are views into `line`, which stays as it is until the statement
// has run.
void parse(std::string_view line, DBEngine& engine);
// The next line of `lines`, empty at the end of its input. A line that cannot be read for want
// of memory is refused as a statement is, with its message, and the line after it is read.
std::optional<std::string_view> nextLine(LineSource& lines);

// statement -> COMMAND-WORD tokens ";" | NAME "<-" expression ";"
// Throws StatementRejected for a list whose last token is not ";".
void par_line(TokenList tokens, DBEngine& engine);

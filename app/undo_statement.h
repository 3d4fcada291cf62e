#pragma once

#include "parser/session.h"
#include "parser/tokenizer.h"

// UNDO ; (the tokens after the word, ";" included): takes back the latest statement still kept,
// whole, its changes to the catalogue and to the command log, and says which it took back,
// quoting it; again and again, back to the start of the run (an OPEN is one statement). Once
// older ones were let go for room, says how many it still reaches; when none is left, says so,
// and whether older ones were let go.
void undoStatement(TokenList tokens, Session& session);

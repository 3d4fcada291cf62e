#pragma once

#include "parser/session.h"
#include "parser/tokenizer.h"

// Statement handlers. Each takes the tokens after its command word (still ending with ";") and
// returns those it did not read.

TokenList createCMD(TokenList tokens, Session& session);
TokenList insertCMD(TokenList tokens, Session& session);
TokenList updateCMD(TokenList tokens, Session& session);
TokenList deleteCMD(TokenList tokens, Session& session);
TokenList showCMD(TokenList tokens, Session& session);
TokenList openCMD(TokenList tokens, Session& session);
TokenList saveCMD(TokenList tokens, Session& session);
TokenList closeCMD(TokenList tokens, Session& session);
[[noreturn]] TokenList exitCMD(TokenList tokens, Session& session);

// NAME "<-" expression ";": stores the expression's value under NAME. Takes the whole statement.
TokenList query(TokenList tokens, Session& session);

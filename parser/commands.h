#pragma once

#include "engine/db_engine.h"
#include "parser/tokenizer.h"

// Statement handlers. Each takes the tokens after its command word (still ending with ";") and
// returns those it did not read.

TokenList createCMD(TokenList tokens, DBEngine& engine);
TokenList insertCMD(TokenList tokens, DBEngine& engine);
TokenList updateCMD(TokenList tokens, DBEngine& engine);
TokenList deleteCMD(TokenList tokens, DBEngine& engine);
TokenList showCMD(TokenList tokens, DBEngine& engine);
TokenList openCMD(TokenList tokens, DBEngine& engine);
TokenList saveCMD(TokenList tokens, DBEngine& engine);
TokenList closeCMD(TokenList tokens, DBEngine& engine);
[[noreturn]] TokenList exitCMD(TokenList tokens, DBEngine& engine);

// NAME "<-" expression ";": stores the expression's value under NAME. Takes the whole statement.
TokenList query(TokenList tokens, DBEngine& engine);

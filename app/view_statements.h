#pragma once

#include <chrono>
#include <string>

#include "parser/session.h"
#include "parser/tokenizer.h"

// The terminal's statements of how results are shown (tokens after the word, ";" included):
//   MODE [ name ] ;          the display mode: columns, table, markdown, csv or latex
//   TRACE [ ON | OFF ] ;     the statement echo, the condition trace and the relations it combines
//   TIMER [ ON | OFF ] ;     each statement's wall time after it
//   PAGER [ ON | OFF ] ;     a display taller than the window through the pager
//   STRICT [ ON | OFF ] ;    a statement that a hint calls a mistake refused, not kept
// Without its argument each says what is in force. Names and ON and OFF are read in any case.
void modeStatement(TokenList tokens, Session& session);
void traceStatement(TokenList tokens, Session& session);
void timerStatement(TokenList tokens, Session& session);
void pagerStatement(TokenList tokens, Session& session);
void strictStatement(TokenList tokens, Session& session);

// The line TIMER ON ; prints after a statement; the time a pager was read is not in `elapsed`,
// nor the display it showed, which the line then says.
std::string timeTaken(std::chrono::steady_clock::duration elapsed, bool pagerLeftOut = false);

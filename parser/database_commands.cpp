#include <string>

#include "engine/notices.h"
#include "parser/commands.h"
#include "parser/expression.h"
#include "parser/replay.h"
#include "table/failure.h"
#include "table/messages.h"
#include "table/output.h"

namespace {

TokenList withoutFirst(const TokenList& tokens) { return tokens.after(1); }

void warnAboutExtraTokens(const TokenList& tokens, std::size_t allowed) {
  if (tokens.size() > allowed) out() << messages::syntaxError();
}

std::string saveFileName(std::string_view name) { return std::string(name) + ".txt"; }

}  // namespace

// show -> NAME ... | expression
TokenList showCMD(TokenList tokens, Session& session) {
  DBEngine& engine = session.engine();
  if (const Relation* stored = engine.findRelation(tokens.front())) {
    // SHOW R + S ; shows R alone.
    session.notices().report([&] {
      return leftOver(TokenReader(tokens), 1, "SHOW " + std::string(tokens.front()),
                      tokens.front());
    });
    session.display(*stored);
    return withoutFirst(tokens);
  }
  TokenReader reader(tokens);
  session.display(expression(reader, session));
  return tokens;
}

// save -> NAME ";"
TokenList saveCMD(TokenList tokens, Session& session) {
  DBEngine& engine = session.engine();
  warnAboutExtraTokens(tokens, 2);
  if (!engine.save(tokens.front()))
    throw StatementRejected(messages::saveFailed(saveFileName(tokens.front())));
  return withoutFirst(tokens);
}

// open -> NAME ";": replays each line of NAME.txt as if it were typed.
TokenList openCMD(TokenList tokens, Session& session) {
  warnAboutExtraTokens(tokens, 2);
  replay(saveFileName(tokens.front()), session);
  return tokens;
}

// close -> NAME [ TOKEN ] ";"
TokenList closeCMD(TokenList tokens, Session& session) {
  DBEngine& engine = session.engine();
  warnAboutExtraTokens(tokens, 3);
  if (!engine.isRelation(tokens.front()))
    session.notices().report([&] { return notStored(tokens.front(), engine.relations()); });
  engine.deleteRelation(tokens.front());
  return withoutFirst(tokens);
}

TokenList exitCMD(TokenList, Session&) { throw ExitRequested{}; }

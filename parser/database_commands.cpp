#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include "base/failure.h"
#include "base/messages.h"
#include "base/output.h"
#include "parser/commands.h"
#include "parser/expression.h"
#include "parser/expression_notices.h"
#include "parser/notices.h"
#include "parser/replay.h"
#include "parser/statement_words.h"

namespace {

TokenList withoutFirst(const TokenList& tokens) { return tokens.after(1); }

void warnAboutExtraTokens(const TokenList& tokens, std::size_t allowed) {
  if (tokens.size() > allowed) out() << messages::syntaxError();
}

// At a terminal, SAVE ; and OPEN ; would take ";" for the name.
void refuseWithoutName(const TokenList& tokens, Session& session, std::string_view statement) {
  if (!session.atTerminal() || tokens.front() != ";") return;
  session.notices().report([&] { return notice::NameNeeded{std::string(statement)}; });
  throw StatementRejected("");
}

void noticeTxtAdded(std::string_view name, Session& session, std::string_view statement) {
  if (name.ends_with(kSaveFileSuffix) && name.size() > kSaveFileSuffix.size())
    session.notices().report([&] {
      return notice::TxtAdded{std::string(statement), std::string(name)};
    });
}

// What a SAVE at a terminal wrote, and the relations closed in this run that its file makes
// again, which a person may think gone for good: a name that the file makes more often than it
// is stored now.
void noticeSaved(Session& session, std::string_view name, std::size_t statements) {
  DBEngine& engine = session.engine();
  std::string path = saveFileName(name);
  session.notices().report([&] { return notice::Saved{path, statements}; });
  const std::set<std::string, std::less<>>& closed = engine.closedInRun();
  if (closed.empty()) return;
  std::map<std::string, std::size_t, std::less<>> made;
  std::size_t unread = engine.commands().size();
  engine.commands().forEachLine([&](std::string_view line) {
    if (--unread == 0 || !DBEngine::keptBySave(line)) return;
    if (auto found = closed.find(relationMadeBy(tokenize(line))); found != closed.end())
      ++made[*found];
  });
  for (const auto& [relation, times] : made)
    if (times > engine.relations().countOf(relation))
      session.notices().report([&, &closedName = relation] {
        return notice::ClosedInFile{closedName, path, std::string(name)};
      });
}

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
  refuseWithoutName(tokens, session, wordOf(Statement::kSave));
  std::size_t statements = 0;
  std::string torn;
  if (!engine.save(tokens.front(), &statements, &torn))
    throw StatementRejected(messages::saveFailed(saveFileName(tokens.front())) + torn);
  engine.markSaved();
  if (session.atTerminal()) noticeSaved(session, tokens.front(), statements);
  noticeTxtAdded(tokens.front(), session, wordOf(Statement::kSave));
  return withoutFirst(tokens);
}

// open -> NAME ";": replays each line of NAME.txt as if it were typed.
TokenList openCMD(TokenList tokens, Session& session) {
  warnAboutExtraTokens(tokens, 2);
  refuseWithoutName(tokens, session, wordOf(Statement::kOpen));
  std::string path = saveFileName(tokens.front());
  // Told after the replay, or before its refusal, and not among the hints of its lines.
  bool found = ::access(path.c_str(), F_OK) == 0;
  if (!found) noticeTxtAdded(tokens.front(), session, wordOf(Statement::kOpen));
  replay(path, session);
  if (found) noticeTxtAdded(tokens.front(), session, wordOf(Statement::kOpen));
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

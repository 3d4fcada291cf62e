/*
 * Takes one input line to the code that runs it. parse tries the untokenized insert first, then
 * tokenizes, lets a terminal statement of the session take the line, and otherwise hands it to
 * storeCommands before par_line checks the final ";" and dispatch picks a command word's handler
 * or the assignment. Storing comes before checking, so a line that is then refused has been handed
 * over too. When nothing takes a statement, a notice about the likeliest slip is reported before
 * the failure is thrown.
 */
#include "parser/dispatch.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "base/ascii_case.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/short_text.h"
#include "parser/commands.h"
#include "parser/notices.h"
#include "parser/statement_words.h"

namespace {

// A word other programs know, alone or before its ";".
std::optional<Notice> elsewhere(const TokenList& tokens) {
  std::optional<notice::Asked> asked = askedElsewhere(tokens.front());
  if (!asked || tokens.size() > 2) return std::nullopt;
  return notice::NotHere{std::string(tokens.front()), *asked};
}

// The first explanation that fits wins, from a word known elsewhere through a glued arrow to a
// command word in the wrong case; NotAStatement is the fallback. The list must not be empty.
Notice noStatement(const TokenList& tokens, const Session& session) {
  if (std::optional<Notice> asked = elsewhere(tokens)) return *asked;
  // X <-Students, X<- Students: the arrow glued to a name.
  if (tokens.front().find(kArrow) != std::string_view::npos ||
      (tokens.size() > 1 && tokens[1].starts_with(kArrow)))
    if (std::optional<Notice> arrow = glued(tokens)) return *arrow;
  std::string_view first = tokens.front();
  for (const CommandWord& command : commandWords())
    if (ascii::sameIgnoringCase(first, command.word))
      return notice::CommandWordCase{std::string(first), std::string(command.word)};
  // A terminal statement written right is one that this run does not take.
  for (const TerminalStatement& statement : session.terminalStatements())
    if (first != statement.word && ascii::sameIgnoringCase(first, statement.word))
      return notice::CommandWordCase{std::string(first), std::string(statement.word)};
  return notice::NotAStatement{std::string(first)};
}

std::optional<Notice> noFinalSemicolon(const TokenList& tokens) {
  if (tokens.empty()) return std::nullopt;
  if (std::optional<Notice> asked = elsewhere(tokens)) return asked;
  std::string last(tokens.back());
  if (last.size() > 1 && last.back() == ';') return notice::SemicolonAttached{std::move(last)};
  return notice::NoFinalSemicolon{std::move(last)};
}

void echoCommand(std::string_view word, const Session& session) {
  if (session.settings.trace) out() << messages::kCommandEcho << word << '\n';
}

void dispatch(TokenList tokens, Session& session) {
  std::string_view first = tokens.front();
  for (const CommandWord& command : commandWords()) {
    if (!sameShortText(first, command.word)) continue;
    echoCommand(command.word, session);
    // The handler gets the tokens after its word, while query below gets the whole statement. What
    // the handler returns unread is dropped.
    command.handler(tokens.after(1), session);
    return;
  }
  if (isAssignment(tokens)) {
    if (session.settings.trace) out() << messages::kQueryEcho;
    query(tokens, session);
    return;
  }
  session.notices().report([&] { return noStatement(tokens, session); });
  throw FatalError(std::string(messages::kNotACommand));
}

// A load is mostly tuples of literals, which need no tokens where no notice is recorded.
bool ranUntokenized(std::string_view line, Session& session) {
  if (session.notices().enabled()) return false;
  LiteralInsert insert;
  // Nothing is stored or echoed yet when this fails, so parse can start over on the same line
  // without storing it twice.
  if (!literalInsert(line, session.engine(), insert)) return false;
  session.engine().storeCommands(line);
  echoCommand(kInsertWord, session);
  insertLiteral(insert, session.engine());
  return true;
}

}  // namespace

void parse(std::string_view line, Session& session) {
  if (ranUntokenized(line, session)) return;
  TokenTable table;
  TokenList tokens = tokenize(line, &table);
  session.observer().lineRead(tokens);
  const TerminalStatement* own = nullptr;
  if (!tokens.empty() && tokens.back() == ";") own = session.terminalStatement(tokens.front());
  if (own != nullptr) return own->handler(tokens.after(1), session);
  // Stored before it runs: noticeSaved counts on the running SAVE being the last stored line and
  // skips it.
  session.engine().storeCommands(line);
  par_line(tokens, session);
}

void par_line(TokenList tokens, Session& session) {
  // dispatch reads the first token unchecked, so an empty list has to stop here as well.
  if (tokens.empty() || tokens.back() != ";") {
    session.notices().report([&] { return noFinalSemicolon(tokens); });
    throw StatementRejected(std::string(messages::kMissingSemicolon));
  }
  dispatch(tokens, session);
}

#include "parser/dispatch.h"

#include <array>
#include <utility>

#include "engine/notices.h"
#include "parser/commands.h"
#include "table/ascii_case.h"
#include "table/failure.h"
#include "table/messages.h"
#include "table/output.h"

namespace {

using Handler = TokenList (*)(TokenList, Session&);

constexpr std::array<std::pair<std::string_view, Handler>, 9> kCommands{{
    {"INSERT", insertCMD},
    {"CREATE", createCMD},
    {"DELETE", deleteCMD},
    {"UPDATE", updateCMD},
    {"SHOW", showCMD},
    {"EXIT", exitCMD},
    {"OPEN", openCMD},
    {"SAVE", saveCMD},
    {"CLOSE", closeCMD},
}};

void noticeNoStatement(std::string_view first) {
  for (const auto& [word, handler] : kCommands)
    if (ascii::sameIgnoringCase(first, word))
      return notices().report(Notice::Cause::kCommandWordCase,
                              {std::string(first), std::string(word)});
  // HELP ; is the terminal's own statement, answered before it would reach here.
  if (first != "HELP" && ascii::sameIgnoringCase(first, std::string_view("HELP")))
    return notices().report(Notice::Cause::kCommandWordCase, {std::string(first), "HELP"});
  notices().report(Notice::Cause::kNotAStatement, {std::string(first)});
}

void noticeNoFinalSemicolon(const TokenList& tokens) {
  if (tokens.empty()) return;
  std::string last(tokens.back());
  bool attached = last.size() > 1 && last.back() == ';';
  notices().report(attached ? Notice::Cause::kSemicolonAttached : Notice::Cause::kNoFinalSemicolon,
                   {std::move(last)});
}

void dispatch(TokenList tokens, Session& session) {
  for (const auto& [word, handler] : kCommands) {
    if (tokens.front() != word) continue;
    out() << messages::kCommandEcho << word << '\n';
    handler(tokens.after(1), session);
    return;
  }
  if (tokens.size() > 1 && tokens[1] == "<-") {
    out() << messages::kQueryEcho;
    query(tokens, session);
    return;
  }
  if (notices().enabled()) noticeNoStatement(tokens.front());
  throw FatalError(std::string(messages::kNotACommand));
}

}  // namespace

void intake(std::string_view line, Session& session) {
  TokenList tokens = tokenize(line);
  if (session.watch) session.watch(tokens);
  const TerminalStatement* own = nullptr;
  if (!tokens.empty() && tokens.back() == ";") own = session.terminalStatement(tokens.front());
  if (own != nullptr) return own->handler(tokens.after(1), session);
  session.engine().storeCommands(line);
  par_line(tokens, session);
}

void parse(std::string_view line, DBEngine& engine) {
  Session session(engine);
  runLine(session, line);
}

void par_line(TokenList tokens, Session& session) {
  if (tokens.empty() || tokens.back() != ";") {
    if (notices().enabled()) noticeNoFinalSemicolon(tokens);
    throw StatementRejected(std::string(messages::kMissingSemicolon));
  }
  dispatch(tokens, session);
}

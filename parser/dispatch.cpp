#include "parser/dispatch.h"

#include <array>
#include <new>
#include <optional>
#include <utility>

#include "engine/errors.h"
#include "engine/notices.h"
#include "parser/commands.h"
#include "table/ascii_case.h"
#include "table/cancellation.h"
#include "table/messages.h"
#include "table/output.h"

namespace {

using Handler = TokenList (*)(TokenList, DBEngine&);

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

void dispatch(TokenList tokens, DBEngine& engine) {
  for (const auto& [word, handler] : kCommands) {
    if (tokens.front() != word) continue;
    out() << messages::kCommandEcho << word << '\n';
    handler(tokens.after(1), engine);
    return;
  }
  if (tokens.size() > 1 && tokens[1] == "<-") {
    out() << messages::kQueryEcho;
    query(tokens, engine);
    return;
  }
  if (notices().enabled()) noticeNoStatement(tokens.front());
  throw FatalError(std::string(messages::kNotACommand));
}

// The one boundary of a statement: whatever refuses it, from the reading and storing of the line
// on, ends here with its message, and the caller goes on with the next line. False when it was
// refused. Fatal errors and EXIT pass through.
template <typename Work>
bool asStatement(Work work) {
  try {
    work();
    return true;
  } catch (const StatementRejected& rejected) {
    out() << rejected.message();
  } catch (const std::bad_alloc&) {
    out() << messages::kNotEnoughMemory;
  }
  return false;
}

}  // namespace

void parse(std::string_view line, DBEngine& engine) {
  cancellation::check();  // between the lines of a replay
  asStatement([&] {
    engine.storeCommands(line);
    par_line(tokenize(line), engine);
  });
}

std::optional<std::string_view> nextLine(LineSource& lines) {
  while (true) {
    std::optional<std::string_view> line;
    if (asStatement([&] { line = lines.next(); })) return line;
  }
}

void par_line(TokenList tokens, DBEngine& engine) {
  if (tokens.empty() || tokens.back() != ";") {
    if (notices().enabled()) noticeNoFinalSemicolon(tokens);
    throw StatementRejected(std::string(messages::kMissingSemicolon));
  }
  dispatch(tokens, engine);
}

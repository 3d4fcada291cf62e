#include "parser/session.h"

#include "base/cancellation.h"
#include "base/output.h"
#include "parser/dispatch.h"
#include "parser/replay.h"

SessionObserver Session::unobserved_;

const TerminalStatement* Session::terminalStatement(std::string_view word) const {
  if (mode_ == SessionMode::kPiped) return nullptr;
  for (const TerminalStatement& statement : terminalStatements_)
    if (statement.word == word) return &statement;
  return nullptr;
}

void Session::display(const Relation& relation) {
  // A table of its own starts a line of its own, also after a prompt that the trace no longer
  // follows; the COLUMNS display runs on after a message, as it always has.
  if (settings.mode != DisplayMode::kColumns && !out().atLineStart()) out() << '\n';
  if (observer_->display(relation)) return;
  render(relation, settings.mode, frame, out());
}

namespace {

Outcome runLine(Session& session, std::string_view line, std::string* failure) {
  return asStatement(
      [&] {
        cancellation::check();  // between the lines of a replay
        parse(line, session);
      },
      failure);
}

}  // namespace

Outcome runLine(Session& session, std::string_view line) { return runLine(session, line, nullptr); }

Outcome runLine(Session& session, std::string_view line, std::string& failure) {
  return runLine(session, line, &failure);
}

Outcome runReplay(Session& session, const std::string& path) {
  return asStatement([&] { replay(path, session); });
}

std::optional<std::string_view> nextLine(LineSource& lines) {
  while (true) {
    std::optional<std::string_view> line;
    if (asStatement([&] { line = lines.next(); }) != Outcome::kOutOfMemory) return line;
  }
}

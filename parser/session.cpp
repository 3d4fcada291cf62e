#include "parser/session.h"

#include <algorithm>
#include <vector>

#include "base/cancellation.h"
#include "base/messages.h"
#include "base/output.h"
#include "parser/dispatch.h"
#include "parser/mistakes.h"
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

void Session::trace(const Relation& relation) {
  if (!settings.trace) return;
  std::size_t tuples = relation.tupleCount();
  if (!atTerminal() || settings.traceFull || tuples <= kScreenfulOfTuples) return display(relation);
  display(relation.firstTuples(kScreenfulOfTuples));
  if (!out().atLineStart()) out() << '\n';
  out() << messages::moreTraced(tuples - kScreenfulOfTuples);
}

namespace {

// Runs a line under strict: taken back when what it noticed itself holds a mistake. A line that
// replayed a file (OPEN) was judged line by line instead; notices waiting from before it were
// judged with their own lines.
template <typename Work>
Outcome strictLine(Session& session, Work work, std::string* failure) {
  LineUndo undo(session.engine());
  std::size_t replays = session.replays().started();
  std::vector<Notice> earlier = session.notices().take();
  Outcome outcome = asStatement(work, failure);
  std::vector<Notice> own = session.notices().take();
  bool refused = session.replays().started() == replays && outcome != Outcome::kCancelled &&
                 outcome != Outcome::kExit && std::any_of(own.begin(), own.end(), isMistake);
  putBack(session.notices(), earlier);
  putBack(session.notices(), own);
  if (!refused) return outcome;
  undo.rollBack();
  ++session.refusedLines;
  // Refused, a fatal mistake (show for SHOW, a renaming's count) ends no more than its line.
  return outcome == Outcome::kDone || outcome == Outcome::kFatal ? Outcome::kRejected : outcome;
}

Outcome runLine(Session& session, std::string_view line, std::string* failure) {
  auto work = [&] {
    cancellation::check();  // between the lines of a replay
    parse(line, session);
  };
  if (!session.settings.strict) return asStatement(work, failure);
  return strictLine(session, work, failure);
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

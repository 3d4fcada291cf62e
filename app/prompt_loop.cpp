#include "app/prompt_loop.h"

#include <sys/resource.h>

#include <algorithm>
#include <variant>

#include "app/hints.h"
#include "engine/notices.h"

namespace {

// After the statement's own output, a line for each thing it noticed that its author may not
// have meant. Of a cancelled statement, which has left nothing behind, only where a replay
// stopped is worth saying.
void printHints(Session& session, bool cancelled) {
  for (const Notice& notice : session.notices().take()) {
    if (cancelled && !std::holds_alternative<notice::ReplayStopped>(notice)) continue;
    if (!out().atLineStart()) out() << '\n';
    out() << hintText(notice) << '\n';
  }
}

// A typed statement. The log keeps only what the database is made of: neither an abandoned nor
// a cancelled statement stays in it.
Outcome runTyped(Session& session, std::string_view line) {
  UndoScope undo(session.engine());
  Outcome outcome = runLine(session, line);
  if (outcome == Outcome::kFatal) undo.forgetNewestLine();
  if (outcome == Outcome::kCancelled) {
    undo.rollBack();
    if (!out().atLineStart()) out() << '\n';
    out() << messages::kCancelled;
  }
  printHints(session, outcome == Outcome::kCancelled);
  return outcome;
}

}  // namespace

int runLines(LineSource& input, Session& session, bool atTerminal) {
  session.notices().setEnabled(atTerminal);
  while (std::optional<std::string_view> line = nextLine(input)) {
    Outcome outcome = atTerminal ? runTyped(session, *line) : runLine(session, *line);
    if (outcome == Outcome::kExit) return 0;
    if (outcome == Outcome::kFatal && !atTerminal) return 1;
  }
  return 0;
}

void makeRoomForDeepNesting() {
  constexpr rlim_t kStackBytes = rlim_t{64} << 20;
  rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kStackBytes)
    return;
  limit.rlim_cur = std::min(kStackBytes, limit.rlim_max);  // RLIM_INFINITY is the largest
  setrlimit(RLIMIT_STACK, &limit);
}

#include "app/prompt_loop.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <variant>

#include "app/hints.h"
#include "app/terminal_display.h"
#include "app/terminal_messages.h"
#include "app/view_statements.h"
#include "app/wrapped_text.h"
#include "engine/notices.h"

namespace {

// After the statement's own output, a line for each thing it noticed that its author may not
// have meant. Of a cancelled statement, which has left nothing behind, only where a replay
// stopped is worth saying.
void printHints(Session& session, bool cancelled) {
  for (const Notice& notice : session.notices().take()) {
    if (cancelled && !std::holds_alternative<notice::ReplayStopped>(notice)) continue;
    if (!out().atLineStart()) out() << '\n';
    out() << wrapped(hintText(notice) + '\n', windowColumns());
  }
}

// A typed statement. The log keeps only what the database is made of: neither an abandoned nor
// a cancelled statement stays in it.
template <typename Statement>
Outcome runTyped(Session& session, Statement statement) {
  UndoScope undo(session.engine());
  Outcome outcome = statement();
  if (outcome == Outcome::kFatal) undo.forgetNewestLine();
  if (outcome == Outcome::kCancelled) {
    undo.rollBack();
    if (!out().atLineStart()) out() << '\n';
    out() << terminal_messages::kCancelled;
  }
  printHints(session, outcome == Outcome::kCancelled);
  return outcome;
}

// One statement of the run, its time after it when TIMER ON ; asks; the exit status when it
// ends the run.
template <typename Statement>
std::optional<int> runStatement(Session& session, bool atTerminal, Statement statement) {
  auto started = std::chrono::steady_clock::now();
  session.waited = {};
  Outcome outcome = atTerminal ? runTyped(session, statement) : statement();
  if (session.settings.timer) {
    if (!out().atLineStart()) out() << '\n';
    out() << timeTaken(std::chrono::steady_clock::now() - started - session.waited);
  }
  if (outcome == Outcome::kExit) return 0;
  if (outcome == Outcome::kFatal && !atTerminal) return 1;
  return std::nullopt;
}

}  // namespace

int runLines(LineSource& input, Session& session, bool atTerminal) {
  session.notices().setEnabled(atTerminal);
  while (std::optional<std::string_view> line = nextLine(input))
    if (std::optional<int> status =
            runStatement(session, atTerminal, [&] { return runLine(session, *line); }))
      return *status;
  return 0;
}

std::optional<int> runFiles(const std::vector<std::string>& files, Session& session,
                            bool atTerminal) {
  session.notices().setEnabled(atTerminal);
  for (const std::string& path : files)
    if (std::optional<int> status =
            runStatement(session, atTerminal, [&] { return runReplay(session, path); }))
      return status;
  return std::nullopt;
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

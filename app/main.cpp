#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "app/demo_tables.h"
#include "app/help.h"
#include "app/hints.h"
#include "app/terminal_input.h"
#include "engine/db_engine.h"
#include "engine/errors.h"
#include "engine/notices.h"
#include "parser/dispatch.h"
#include "parser/line_reader.h"
#include "parser/tokenizer.h"
#include "table/cancellation.h"
#include "table/messages.h"
#include "table/output.h"

namespace {

// Piped or redirected input: the prompt before every line, even though nobody reads it, so that
// the output is the same whoever drives us.
class PipedInput : public LineSource {
 public:
  std::optional<std::string_view> next() override {
    out() << messages::kPrompt;
    return lines_.next();
  }

 private:
  LineReader lines_{STDIN_FILENO, /*flushOutputFirst=*/true};
};

// After the statement's own output, a line for each thing it noticed that its author may not
// have meant. Of a cancelled statement, which has left nothing behind, only where a replay
// stopped is worth saying.
void printHints(bool cancelled) {
  for (const Notice& notice : notices().take()) {
    if (cancelled && notice.cause != Notice::Cause::kReplayStopped) continue;
    if (!out().atLineStart()) out() << '\n';
    out() << hintText(notice) << '\n';
  }
}

// The one place that decides how the run goes on after a statement: a rejected statement has
// ended inside parse already; a fatal error ends a piped run with status 1, while a person at a
// terminal loses only the statement (and the rest of an OPEN in progress), never the session.
// At a terminal the log keeps only what the database is made of: HELP ; is answered here, and
// neither an abandoned nor a cancelled statement stays in it.
template <typename Input>
int runSession(Input& input, DBEngine& engine, bool atTerminal) {
  notices().setEnabled(atTerminal);
  while (std::optional<std::string_view> line = nextLine(input)) {
    if (atTerminal && isHelp(tokenize(*line))) {
      printHelp(engine);
      continue;
    }
    if (atTerminal) engine.beginUndoable();
    bool cancelled = false;
    try {
      parse(*line, engine);
    } catch (const FatalError& fatal) {
      out() << fatal.message();
      if (!atTerminal) return 1;
      engine.forgetNewestCommand();
    } catch (const StatementCancelled&) {
      engine.undo();
      cancelled = true;
      if (!out().atLineStart()) out() << '\n';
      out() << messages::kCancelled;
    } catch (const ExitRequested&) {
      return 0;
    }
    if (atTerminal) {
      engine.endUndoable();
      printHints(cancelled);
    }
  }
  return 0;
}

// Sub-expressions, comparisons and replays are each refused past 1000 levels; all three at
// once need more than the usual 8 MB of stack in a sanitizer build. The main thread's stack
// grows up to the limit in force, so raising it here is enough.
void makeRoomForDeepNesting() {
  constexpr rlim_t kStackBytes = rlim_t{64} << 20;
  rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kStackBytes)
    return;
  limit.rlim_cur = std::min(kStackBytes, limit.rlim_max);  // RLIM_INFINITY is the largest
  setrlimit(RLIMIT_STACK, &limit);
}

int run() {
  // The database lives as long as the process: taking a large catalogue apart relation by
  // relation just before exiting would cost about what building it did. Kept reachable, so that
  // leak checkers know it is meant; a run of main starts from an empty one, also where main is
  // run again and again (the session fuzzer).
  static DBEngine* database = nullptr;
  delete database;
  database = new DBEngine;
  DBEngine& engine = *database;
  seedDemonstrationTables(engine);
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    TerminalInput input(engine, messages::kPrompt);
    out() << messages::kBanner;
    return runSession(input, engine, /*atTerminal=*/true);
  }
  PipedInput input;
  return runSession(input, engine, /*atTerminal=*/false);
}

}  // namespace

int main() {
  makeRoomForDeepNesting();
  // A reader that goes away must not cut a script short before its SAVE: the output is dropped.
  signal(SIGPIPE, SIG_IGN);
  int status = run();
  out().flush();
  return status;
}

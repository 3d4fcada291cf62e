#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "app/demo_tables.h"
#include "app/terminal_input.h"
#include "engine/db_engine.h"
#include "engine/errors.h"
#include "parser/dispatch.h"
#include "parser/line_reader.h"
#include "table/output.h"

namespace {

constexpr std::string_view kPrompt = "Enter DBMS Commands: ";

void runPromptLoop(DBEngine& engine) {
  LineReader input(STDIN_FILENO, /*flushOutputFirst=*/true);
  out() << kPrompt;
  while (std::optional<std::string_view> line = input.next()) {
    parse(*line, engine);
    out() << kPrompt;
  }
}

// A person at a terminal loses only the statement that went wrong, never the session; scripts
// keep the exit status 1 they rely on.
void runTerminalPromptLoop(DBEngine& engine) {
  setFatalErrorMode(FatalErrorMode::kAbandonStatement);
  TerminalInput input(engine, kPrompt);
  while (std::optional<std::string_view> line = input.next()) {
    try {
      parse(*line, engine);
    } catch (const StatementAbandoned&) {
      // its message is out already; an OPEN in progress stops here too
    }
  }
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

}  // namespace

int main() {
  makeRoomForDeepNesting();
  // A reader that goes away must not cut a script short before its SAVE: the output is dropped.
  signal(SIGPIPE, SIG_IGN);
  const bool atTerminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  DBEngine engine;
  seedDemonstrationTables(engine);
  if (atTerminal)
    runTerminalPromptLoop(engine);
  else
    runPromptLoop(engine);
  endProgram(0);
}

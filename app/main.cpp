#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <span>

#include "app/demo_tables.h"
#include "app/help.h"
#include "app/hints.h"
#include "app/options.h"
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

// -c TEXT: its lines, as a script would give them, without a prompt.
class TextLines : public LineSource {
 public:
  explicit TextLines(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next() override {
    if (rest_.empty()) return std::nullopt;
    std::size_t end = std::min(rest_.find('\n'), rest_.size());
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(std::min(end + 1, rest_.size()));
    return line;
  }

 private:
  std::string_view rest_;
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
// neither an abandoned nor a cancelled statement stays in it. `ownStatements`: HELP ; is taken,
// as at a terminal.
template <typename Input>
int runSession(Input& input, DBEngine& engine, bool atTerminal, bool ownStatements) {
  notices().setEnabled(atTerminal);
  while (std::optional<std::string_view> line = nextLine(input)) {
    if (ownStatements && isHelp(tokenize(*line))) {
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

int run(const Options& options) {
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
    return runSession(input, engine, /*atTerminal=*/true, /*ownStatements=*/true);
  }
  if (options.command) {
    TextLines input(*options.command);
    return runSession(input, engine, /*atTerminal=*/false, options.extended);
  }
  PipedInput input;
  return runSession(input, engine, /*atTerminal=*/false, options.extended);
}

// How the command line ends the run before it starts, if it does.
std::optional<int> answerCommandLine(int argc, char** argv, Options& options) {
  const char* const* arguments = argv;
  try {
    options = parseOptions(std::span(arguments, static_cast<std::size_t>(argc)).subspan(argc > 0));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
  if (options.action == Options::Action::kRun) return std::nullopt;
  out() << (options.action == Options::Action::kHelp ? usageText() : versionText());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  makeRoomForDeepNesting();
  // A reader that goes away must not cut a script short before its SAVE: the output is dropped.
  signal(SIGPIPE, SIG_IGN);
  Options options;
  std::optional<int> answered = answerCommandLine(argc, argv, options);
  int status = answered ? *answered : run(options);
  out().flush();
  return status;
}

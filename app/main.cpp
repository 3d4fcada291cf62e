#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <span>

#include "app/demo_tables.h"
#include "app/options.h"
#include "app/prompt_loop.h"
#include "app/terminal_input.h"
#include "app/terminal_statements.h"
#include "engine/db_engine.h"
#include "parser/session.h"
#include "table/messages.h"
#include "table/output.h"

namespace {

// The run the options ask for, from the terminal, -c TEXT or standard input. The terminal's
// own statements are read at a terminal, and elsewhere with -x.
int run(const Options& options) {
  // The database lives as long as the process: taking a large catalogue apart relation by
  // relation just before exiting would cost about what building it did. Reachable from a
  // static, so that leak checkers know it is meant.
  static DBEngine& engine = *new DBEngine;
  seedDemonstrationTables(engine);
  Session session(engine, terminalStatements());
  session.terminalStatementsAllowed = options.extended;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    session.terminalStatementsAllowed = true;
    TerminalInput input(engine, messages::kPrompt);
    out() << messages::kBanner;
    return runLines(input, session, /*atTerminal=*/true);
  }
  if (options.command) {
    TextLines input(*options.command);
    return runLines(input, session, /*atTerminal=*/false);
  }
  PipedInput input;
  int status = runLines(input, session, /*atTerminal=*/false);
  return input.failed() ? 1 : status;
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
  return out().failed() ? 1 : status;
}

#include "app/program.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "app/demo_tables.h"
#include "app/grading.h"
#include "app/history_file.h"
#include "app/line_notices.h"
#include "app/options.h"
#include "app/prompt_loop.h"
#include "app/terminal_display.h"
#include "app/terminal_input.h"
#include "app/terminal_messages.h"
#include "app/terminal_statements.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/platform.h"
#include "base/thread_pool.h"
#include "engine/db_engine.h"
#include "parser/latex_document.h"
#include "parser/session.h"
#include "parser/sql_script.h"

namespace {

// The settings the options start the session with.
void applyOptions(const Options& options, Session& session) {
  if (options.mode) session.settings.mode = *options.mode;
  session.settings.trace = !options.quiet;
  session.settings.timer = options.timer;
  session.settings.strict = options.strict;
  // At a terminal the hints are on the screen.
  session.settings.warnings = options.warnings && !session.atTerminal();
  if (session.settings.strict || session.settings.warnings) session.recordNotices();
  session.frame = outputFrame();
}

// The input the options ask for after the FILEs: the terminal, -c TEXT or standard input.
// The terminal's own statements are read at a terminal, and elsewhere with -x.
int runInput(const Options& options, Session& session) {
  if (options.command) {
    TextLines input(*options.command);
    return runLines(input, session, nullptr);
  }
  PipedInput input(/*prompt=*/!options.quiet);
  int status = runLines(input, session, nullptr);
  return input.failed() ? 1 : status;
}

// The demonstration tables, and their product unless --quiet.
void showStart(const Options& options, Session& session) {
  Relation product = seedDemonstrationTables(session.engine());
  if (!options.quiet) session.display(product);
}

// At a terminal: the FILEs, then the prompt.
int runAtTerminal(const Options& options, Session& session, TerminalRun& terminal) {
  TerminalInput input(session.engine(), messages::kPrompt, HistoryFile::locationFromEnvironment());
  out() << terminal_messages::kBanner;
  if (std::optional<int> status = runFiles(options.files, session, &terminal)) return *status;
  int status = runLines(input, session, &terminal);
  return input.failed() ? 1 : status;
}

// Who reads the statements: a person when both ends are a terminal and no -c gives them.
SessionMode modeOf(const Options& options) {
  if (!options.command && platform::isTerminal(STDIN_FILENO) && platform::isTerminal(STDOUT_FILENO))
    return SessionMode::kTerminal;
  return options.extended ? SessionMode::kExtended : SessionMode::kPiped;
}

// --sql FILE or --latex FILE: the translation alone on standard output, none of the run's own
// output.
int translate(const std::string& path, int (*write)(std::string_view, Session&)) {
  static DBEngine& engine = *new DBEngine;
  seedDemonstrationTables(engine);
  Session session(engine);
  int error = write(path, session);
  if (error == 0) return 0;
  std::fprintf(stderr, "relsh: cannot read %s: %s\n", path.c_str(), std::strerror(error));
  return 1;
}

// A piped run that strict refused a line of ends as a failure, however it ends.
int withRefusals(int status, const Session& session) {
  return status == 0 && session.refusedLines > 0 ? 1 : status;
}

int run(const Options& options) {
  // The database lives as long as the process: taking a large catalogue apart relation by
  // relation just before exiting would cost about what building it did. Reachable from a
  // static, so that leak checkers know it is meant.
  static DBEngine& engine = *new DBEngine;
  Session session(engine, modeOf(options), terminalStatements());
  applyOptions(options, session);
  if (!session.atTerminal()) {
    ScriptNotices told(session);
    auto observed = session.observedBy(told);
    showStart(options, session);
    if (std::optional<int> status = runFiles(options.files, session, nullptr))
      return withRefusals(*status, session);
    return withRefusals(runInput(options, session), session);
  }
  // Nothing a file holds reaches a person's terminal as a command to it.
  out().setControlsShown(terminalEncoding());
  TerminalRun terminal(session);
  auto observed = session.observedBy(terminal);
  showStart(options, session);
  return runAtTerminal(options, session, terminal);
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

int runProgram(int argc, char** argv) {
  makeRoomForDeepNesting();
  thread_pool::limitThreadAddressSpace();
  // A reader that goes away must not cut a script short before its SAVE: the output is dropped.
  signal(SIGPIPE, SIG_IGN);
  // Memory that runs out outside any statement (the demonstration tables, the options) ends the
  // run with the memory message, as within one.
  int status = 1;
  asStatement([&] {
    Options options;
    std::optional<int> answered = answerCommandLine(argc, argv, options);
    status = answered                  ? *answered
             : options.sqlScriptOf     ? translate(*options.sqlScriptOf, writeSqlScript)
             : options.latexDocumentOf ? translate(*options.latexDocumentOf, writeLatexDocument)
             : options.answersToCheck  ? checkAnswers(*options.answersToCheck, options.files,
                                                      options.mode.value_or(DisplayMode::kTable))
                                       : run(options);
  });
  out().flush();
  return out().failed() ? 1 : status;
}

#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "table/display_modes.h"

// What the command line asks for: relsh [OPTION]... [FILE]...
struct Options {
  enum class Action { kRun, kHelp, kVersion };
  Action action = Action::kRun;
  // The terminal's own statements (HELP, MODE, ...) are accepted in a piped run too.
  bool extended = false;
  // -c TEXT: the statements of TEXT, one a line, in place of the terminal or standard input.
  std::optional<std::string> command;
  // --mode NAME: as MODE NAME ; would set it.
  std::optional<DisplayMode> mode;
  // --quiet: TRACE OFF ; from the start, no start-up display, and no prompt in a piped run.
  bool quiet = false;
  // --timer: TIMER ON ; from the start.
  bool timer = false;
  // --strict: STRICT ON ; from the start.
  bool strict = false;
  // -W, --warnings: a piped run's hints on standard error.
  bool warnings = false;
  // Replayed in order, each path as given, before the session goes on.
  std::vector<std::string> files;
  // --sql FILE: the save file to write as an SQL script, in place of a run.
  std::optional<std::string> sqlScriptOf;
  // --check ANSWERS: the FILEs graded against save file ANSWERS (app/grading.h), in place of
  // a run.
  std::optional<std::string> answersToCheck;
  // --latex FILE: the save file whose assignments to write as a LaTeX document, likewise.
  std::optional<std::string> latexDocumentOf;
};

// An unknown option or one without its argument; what() is the line for standard error.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name as GNU tools read theirs. A short option's
// argument may follow it in the same argument (-cTEXT), a long one's after "=" (--mode=csv);
// short flags may share one argument (-xc TEXT); a long name may be cut to a prefix that no
// other shares (--qui). Options after a FILE are read too. "--" ends the options; "-" alone is
// a FILE. -h and --version win over everything after them, as they end the run before it
// starts. Not reentrant: getopt_long keeps its place in globals.
// Throws UsageError.
Options parseOptions(std::span<const char* const> arguments);

// The text of --help and of --version, each ending with an end of line.
std::string usageText();
std::string versionText();

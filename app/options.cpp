#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// One option of the command line. An option with an argument names it in `argument`; `apply`
// records it in the options. A new option is a row here and, where it needs one, a field of
// Options: the usage text and the reading follow from the row.
struct OptionRow {
  char shortName;             // '\0' for none
  const char* longName;       // "" for none
  std::string_view argument;  // empty for a flag
  std::string_view help;
  // A plain function pointer, so the lambdas in the table can capture nothing and must work on the
  // Options they are given.
  void (*apply)(Options&, std::string_view argument);
};

// "relsh: WHAT 'NAME'; relsh --help lists the options", and DETAIL after the name.
[[noreturn]] void refuse(std::string_view what, std::string_view name,
                         std::string_view detail = {}) {
  throw UsageError("relsh: " + std::string(what) + " '" + std::string(name) + "'" +
                   std::string(detail) + "; relsh --help lists the options");
}

// The assignment comes before the test, but refuse throws, so Options with an unknown mode never
// reach the caller.
void setMode(Options& options, std::string_view name) {
  options.mode = displayModeNamed(name);
  if (!options.mode) refuse("unknown display mode", name, " (" + displayModeNames() + ")");
}

constexpr std::array<OptionRow, 12> kOptions{{
    {'c', "", "TEXT", "run the statements of TEXT, one a line, and end",
     [](Options& o, std::string_view text) { o.command = std::string(text); }},
    {'x', "extended", "", "accept the terminal's own statements (HELP, MODE, ...) when piped",
     [](Options& o, std::string_view) { o.extended = true; }},
    {'\0', "mode", "NAME", "show relations in display mode NAME, as MODE NAME ; does", setMode},
    {'\0', "quiet", "", "TRACE OFF, no start-up display; piped, no prompt either",
     [](Options& o, std::string_view) { o.quiet = true; }},
    {'\0', "timer", "", "TIMER ON: each statement's wall time after it",
     [](Options& o, std::string_view) { o.timer = true; }},
    {'\0', "strict", "", "STRICT ON: refuse each statement that a hint calls a mistake",
     [](Options& o, std::string_view) { o.strict = true; }},
    {'W', "warnings", "", "piped, each hint on standard error with its file and line",
     [](Options& o, std::string_view) { o.warnings = true; }},
    {'\0', "sql", "FILE", "write save file FILE as an SQL script and end",
     [](Options& o, std::string_view file) { o.sqlScriptOf = std::string(file); }},
    {'\0', "check", "ANSWERS", "grade each FILE's relations against save file ANSWERS and end",
     [](Options& o, std::string_view file) { o.answersToCheck = std::string(file); }},
    {'\0', "latex", "FILE", "write the assignments of save file FILE as a LaTeX document and end",
     [](Options& o, std::string_view file) { o.latexDocumentOf = std::string(file); }},
    {'h', "help", "", "print this help and end",
     [](Options& o, std::string_view) { o.action = Options::Action::kHelp; }},
    {'\0', "version", "", "print the version and end",
     [](Options& o, std::string_view) { o.action = Options::Action::kVersion; }},
}};

// What getopt_long returns for a row: its short name, or past every character for a long name
// alone.
constexpr int kLongOnly = 256;
int valueOf(std::size_t row) {
  return kOptions[row].shortName != '\0' ? kOptions[row].shortName : kLongOnly + int(row);
}

const OptionRow* rowOf(int value) {
  for (std::size_t row = 0; row < kOptions.size(); ++row)
    if (valueOf(row) == value) return &kOptions[row];
  return nullptr;
}

// The table as getopt_long reads it. "-" first hands each FILE back in its place, so that
// options after a FILE are read whatever POSIXLY_CORRECT says; ":" tells a missing argument
// from an unknown option.
struct GetoptTable {
  GetoptTable() {
    for (std::size_t row = 0; row < kOptions.size(); ++row) {
      const OptionRow& option = kOptions[row];
      int argument = option.argument.empty() ? no_argument : required_argument;
      if (option.shortName != '\0')
        shortNames.append(1, option.shortName).append(argument == no_argument ? "" : ":");
      if (*option.longName != '\0')
        longNames.push_back({option.longName, argument, nullptr, valueOf(row)});
    }
    longNames.push_back({nullptr, 0, nullptr, 0});
  }
  std::string shortNames = "-:";
  std::vector<option> longNames;
};

// "--mode" of "--mode=csv".
std::string_view nameOf(std::string_view argument) {
  return argument.substr(0, argument.find('='));
}

// Reads the arguments with getopt_long, whose own messages are off: each refusal is worded here.
class Reader {
 public:
  explicit Reader(std::span<const char* const> arguments) {
    static char program[] = "relsh";
    argv_.push_back(program);
    // getopt_long may reorder the pointers, never the texts they point at.
    for (const char* argument : arguments) argv_.push_back(const_cast<char*>(argument));
    argv_.push_back(nullptr);
  }

  Options read() {
    static const GetoptTable table;
    int argc = int(argv_.size()) - 1;
    optind = 0;  // starts over, as for a new command line
    opterr = 0;
    while (options_.action == Options::Action::kRun) {
      int value = getopt_long(argc, argv_.data(), table.shortNames.c_str(), table.longNames.data(),
                              nullptr);
      if (value == -1) break;
      take(value);
    }
    if (options_.action == Options::Action::kRun)
      options_.files.insert(options_.files.end(), argv_.begin() + optind, argv_.end() - 1);
    return std::move(options_);
  }

 private:
  void take(int value) {
    if (value == 1) {  // a FILE
      options_.files.emplace_back(optarg);
      return;
    }
    const OptionRow* row = value == '?' || value == ':' ? rowOf(optopt) : rowOf(value);
    if (value == ':') refuse("an argument is missing after option", named(*row));
    if (value == '?' && row != nullptr) refuse("no argument is taken by option", named(*row));
    if (value == '?') refuseUnknown();
    row->apply(options_, optarg != nullptr ? optarg : "");
  }

  // The option as the argument just read gave it: its long name, or its short one.
  std::string named(const OptionRow& row) const {
    std::string_view given = argv_[optind - 1];
    if (given.starts_with("--")) return std::string("--") + row.longName;
    return {'-', row.shortName};
  }

  // An unknown short option, an unknown long one, or a prefix of several long ones.
  [[noreturn]] void refuseUnknown() const {
    if (optopt != 0) refuse("unknown option", std::string{'-', char(optopt)});
    std::string_view name = nameOf(argv_[optind - 1]);
    std::string candidates;
    for (const OptionRow& row : kOptions) {
      std::string_view longName = row.longName;
      if (longName.empty() || !longName.starts_with(name.substr(2))) continue;
      candidates.append(candidates.empty() ? "" : ", ").append("--").append(longName);
    }
    if (candidates.empty()) refuse("unknown option", name);
    refuse("ambiguous option", name, " (" + candidates + ")");
  }

  std::vector<char*> argv_;
  Options options_;
};

// "  -x, --extended  " and the like, padded to one width.
std::string optionColumn(const OptionRow& row) {
  std::string text = row.shortName != '\0' ? std::string("  -") + row.shortName : "    ";
  if (*row.longName != '\0')
    text.append(row.shortName != '\0' ? ", --" : "  --").append(row.longName);
  if (!row.argument.empty()) text.append(" ").append(row.argument);
  return text;
}

}  // namespace

Options parseOptions(std::span<const char* const> arguments) { return Reader(arguments).read(); }
std::string usageText() {
  std::string text =
      "Usage: relsh [OPTION]... [FILE]...\n"
      "An interactive, in-memory relational database. Each FILE is replayed in order, as\n"
      "OPEN replays a save file, then the statements are read from the terminal or from\n"
      "standard input (with -c, from TEXT), one a line.\n\n";
  std::size_t width = 0;
  for (const OptionRow& row : kOptions) width = std::max(width, optionColumn(row).size());
  auto line = [&](std::string column, std::string_view help) {
    column.resize(width + 2, ' ');
    text.append(column).append(help).append("\n");
  };
  for (const OptionRow& row : kOptions) line(optionColumn(row), row.help);
  line("  --", "end the options: the arguments after it are FILEs");
  text.append("\nThe display modes: ").append(displayModeNames()).append(".\n");
  text.append(
      "\nExit status: 0 at the end of input and at EXIT ;, 1 after a fatal error of a piped\n"
      "run or when --strict refused a statement, 2 for a command line it cannot read.\n"
      "See relsh(1).\n");
  return text;
}

std::string versionText() { return "relsh " RELSH_VERSION "\n"; }

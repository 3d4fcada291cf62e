/*
 * Turns the command line into an Options and writes the help from the same table, kOptions.
 * parseOptions hands the arguments to a Reader, which looks up the row of each option and lets the
 * row's `apply` store the result; what is not an option is kept as a file. Whatever cannot be read
 * leaves through refuse as a UsageError, so a caller gets complete Options or none. usageText
 * walks the rows in table order, which is therefore the order of the help.
 */
#include "app/options.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// One option of the command line. An option with an argument names it in `argument`; `apply`
// records it in the options. A new option is a row here and, where it needs one, a field of
// Options: the usage text and the reading follow from the row.
struct OptionRow {
  char shortName;  // '\0' for none
  std::string_view longName;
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

// The count must match the rows: with too large a number the spare rows would be
// value-initialized, with a null `apply`.
constexpr std::array<OptionRow, 8> kOptions{{
    {'c', "", "TEXT", "run the statements of TEXT, one a line, and end",
     [](Options& o, std::string_view text) { o.command = std::string(text); }},
    {'x', "extended", "", "accept the terminal's own statements (HELP, MODE, ...) when piped",
     [](Options& o, std::string_view) { o.extended = true; }},
    {'\0', "mode", "NAME", "show relations in display mode NAME, as MODE NAME ; does", setMode},
    {'\0', "quiet", "", "TRACE OFF, no start-up display; piped, no prompt either",
     [](Options& o, std::string_view) { o.quiet = true; }},
    {'\0', "timer", "", "TIMER ON: each statement's wall time after it",
     [](Options& o, std::string_view) { o.timer = true; }},
    {'\0', "sql", "FILE", "write save file FILE as an SQL script and end",
     [](Options& o, std::string_view file) { o.sqlScriptOf = std::string(file); }},
    {'h', "help", "", "print this help and end",
     [](Options& o, std::string_view) { o.action = Options::Action::kHelp; }},
    {'\0', "version", "", "print the version and end",
     [](Options& o, std::string_view) { o.action = Options::Action::kVersion; }},
}};

const OptionRow* findShort(char name) {
  for (const OptionRow& row : kOptions)
    if (row.shortName != '\0' && row.shortName == name) return &row;
  return nullptr;
}

// Rows without a long name are passed over, or `--=x`, whose name is empty, would find the row of
// -c.
const OptionRow* findLong(std::string_view name) {
  for (const OptionRow& row : kOptions)
    if (!row.longName.empty() && row.longName == name) return &row;
  return nullptr;
}

// Reads the arguments one by one; an option's argument may be the next one.
class Reader {
 public:
  explicit Reader(std::span<const char* const> arguments) : arguments_(arguments) {}

  Options read() {
    // Ends as soon as an option asks for help or the version: `--help --bogus` prints the help,
    // while `--bogus --help` is refused.
    while (next_ < arguments_.size() && options_.action == Options::Action::kRun) {
      std::string_view argument = arguments_[next_++];
      if (argument == "--") {
        onlyFiles_ = true;
      } else if (onlyFiles_ || argument == "-" || !argument.starts_with('-')) {
        options_.files.emplace_back(argument);
      } else if (argument.starts_with("--")) {
        readLong(argument);
      } else {
        readShorts(argument);
      }
    }
    return std::move(options_);
  }

 private:
  // --name, --name=ARGUMENT or --name ARGUMENT
  void readLong(std::string_view argument) {
    std::string_view body = argument.substr(2);
    // Only the first "=" divides: `--sql=a=b` gives the name "sql" and the argument "a=b". Without
    // one, `equals` is npos and the name is the whole body.
    std::size_t equals = body.find('=');
    std::string_view name = body.substr(0, equals);
    const OptionRow* row = findLong(name);
    // Quotes the option without its value: `--bogus=1` is reported as '--bogus'.
    if (row == nullptr) refuse("unknown option", argument.substr(0, 2 + name.size()));
    std::string option = "--" + std::string(name);
    if (row->argument.empty()) {
      if (equals != std::string_view::npos) refuse("no argument is taken by option", option);
      return row->apply(options_, {});
    }
    // An empty argument after "=" counts as given, so `--sql=` does not take the next one.
    if (equals != std::string_view::npos) return row->apply(options_, body.substr(equals + 1));
    row->apply(options_, takeArgument(option));
  }

  // -x, -xc TEXT, -cTEXT
  void readShorts(std::string_view argument) {
    // With `-xc TEXT`, x is applied as a flag, then c, the last letter, takes the next argument.
    // With `-cx`, the x is already the text of c.
    for (std::size_t i = 1; i < argument.size(); ++i) {
      const OptionRow* row = findShort(argument[i]);
      std::string option{'-', argument[i]};
      if (row == nullptr) refuse("unknown option", option);
      if (row->argument.empty()) {
        row->apply(options_, {});
        if (options_.action != Options::Action::kRun) return;
        continue;
      }
      if (i + 1 < argument.size()) return row->apply(options_, argument.substr(i + 1));
      return row->apply(options_, takeArgument(option));
    }
  }

  // Takes the next argument whatever it looks like: `--sql --quiet` names a file "--quiet". Moving
  // next_ on keeps read() from seeing it again.
  std::string_view takeArgument(std::string_view option) {
    if (next_ == arguments_.size()) refuse("an argument is missing after option", option);
    return arguments_[next_++];
  }

  // Only viewed, while what goes into options_ is copied, so the result does not depend on the
  // arguments living on.
  std::span<const char* const> arguments_;
  std::size_t next_ = 0;
  bool onlyFiles_ = false;
  Options options_;
};

// "  -x, --extended  " and the like, padded to one width.
std::string optionColumn(const OptionRow& row) {
  // Both beginnings are four characters wide, as are ", --" and "  --" below, so long names line
  // up with or without a short one.
  std::string text = row.shortName != '\0' ? std::string("  -") + row.shortName : "    ";
  if (!row.longName.empty())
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
  // A pass of its own, as the widest column must be known before the first line is padded.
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
      "run, 2 for a command line it cannot read. See relsh(1).\n");
  return text;
}

std::string versionText() { return "relsh " RELSH_VERSION "\n"; }

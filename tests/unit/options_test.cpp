#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

Options read(std::vector<const char*> arguments) { return parseOptions(arguments); }

// How each form of an option and its argument is read, and where the options end.
TEST(OptionsTest, ReadsEachFormOfTheCommandLine) {
  struct Case {
    std::vector<const char*> arguments;
    bool extended;
    std::optional<std::string> command;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {{}, false, std::nullopt, {}},
      {{"-x"}, true, std::nullopt, {}},
      {{"--extended"}, true, std::nullopt, {}},
      {{"--ext"}, true, std::nullopt, {}},  // a prefix no other long name shares
      {{"-c", "SHOW Food ;"}, false, "SHOW Food ;", {}},
      {{"-cSHOW Food ;"}, false, "SHOW Food ;", {}},
      {{"-xc", "-x"}, true, "-x", {}},  // an argument may begin with '-'
      {{"-c", ""}, false, "", {}},
      {{"-c", "one", "-c", "two"}, false, "two", {}},  // the last one counts
      {{"a.txt", "-x", "b"}, true, std::nullopt, {"a.txt", "b"}},
      {{"--", "-x", "--help"}, false, std::nullopt, {"-x", "--help"}},
      {{"-"}, false, std::nullopt, {"-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    Options options = read(c.arguments);
    EXPECT_EQ(options.action, Options::Action::kRun);
    EXPECT_EQ(options.extended, c.extended);
    EXPECT_EQ(options.command, c.command);
    EXPECT_EQ(options.files, c.files);
  }
}

// The settings a run starts with, as the statements would set them.
TEST(OptionsTest, ReadsTheSettings) {
  Options options = read({"--mode", "csv", "--quiet"});
  EXPECT_EQ(options.mode, DisplayMode::kCsv);
  EXPECT_TRUE(options.quiet);
  EXPECT_FALSE(options.timer);
  options = read({"--mode=TABLE", "--timer", "--mode=Markdown"});
  EXPECT_EQ(options.mode, DisplayMode::kMarkdown);
  EXPECT_FALSE(options.quiet);
  EXPECT_TRUE(options.timer);
  options = read({"--mo", "latex", "--qui", "--ti"});
  EXPECT_EQ(options.mode, DisplayMode::kLatex);
  EXPECT_TRUE(options.quiet);
  EXPECT_TRUE(options.timer);
  EXPECT_EQ(read({"--sq=f.txt"}).sqlScriptOf, "f.txt");
}

// Options after a FILE are options even where GNU tools would stop at the first FILE.
TEST(OptionsTest, ReadsOptionsAfterFilesWhateverPosixlyCorrectSays) {
  ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
  Options options = read({"a.txt", "--quiet", "b", "-x"});
  unsetenv("POSIXLY_CORRECT");
  EXPECT_TRUE(options.quiet);
  EXPECT_TRUE(options.extended);
  EXPECT_EQ(options.files, (std::vector<std::string>{"a.txt", "b"}));
}

// -h and --version end the run before it starts, so what comes after them is never read.
TEST(OptionsTest, HelpAndVersionStopTheReading) {
  EXPECT_EQ(read({"-h", "--no-such"}).action, Options::Action::kHelp);
  EXPECT_EQ(read({"-xh", "-c"}).action, Options::Action::kHelp);
  EXPECT_EQ(read({"a", "--help"}).action, Options::Action::kHelp);
  EXPECT_EQ(read({"--version", "-q"}).action, Options::Action::kVersion);
  EXPECT_EQ(read({"--vers"}).action, Options::Action::kVersion);
  EXPECT_EQ(read({"--he", "--bogus"}).action, Options::Action::kHelp);
  EXPECT_EQ(read({"--", "--help"}).action, Options::Action::kRun);
}

// The one line names the option as given and points at --help.
TEST(OptionsTest, RefusesWhatItCannotRead) {
  struct Case {
    std::vector<const char*> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, "relsh: unknown option '--bogus'; relsh --help lists the options"},
      {{"--bogus=1"}, "relsh: unknown option '--bogus'; relsh --help lists the options"},
      {{"-xq"}, "relsh: unknown option '-q'; relsh --help lists the options"},
      {{"--extended-x"}, "relsh: unknown option '--extended-x'; relsh --help lists the options"},
      {{"-c"}, "relsh: an argument is missing after option '-c'; relsh --help lists the options"},
      {{"-x", "-c"},
       "relsh: an argument is missing after option '-c'; relsh --help lists the options"},
      {{"--mode"},
       "relsh: an argument is missing after option '--mode'; relsh --help lists the options"},
      {{"--mo"},
       "relsh: an argument is missing after option '--mode'; relsh --help lists the options"},
      {{"--mode=box"},
       "relsh: unknown display mode 'box' (columns, table, markdown, csv or latex); relsh --help "
       "lists the options"},
      {{"--extended=yes"},
       "relsh: no argument is taken by option '--extended'; relsh --help lists the options"},
      {{"--ext=yes"},
       "relsh: no argument is taken by option '--extended'; relsh --help lists the options"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    try {
      read(c.arguments);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

// A prefix that several long names share is refused with their names; as in GNU tools, the
// empty name of "--=1" is a prefix of every one.
TEST(OptionsTest, RefusesAPrefixThatSeveralNamesShare) {
  try {
    read({"--=1"});
    ADD_FAILURE() << "accepted";
  } catch (const UsageError& error) {
    std::string message = error.what();
    EXPECT_TRUE(message.starts_with("relsh: ambiguous option '--' (--extended, --mode, "))
        << message;
    EXPECT_TRUE(message.ends_with(", --version); relsh --help lists the options")) << message;
  }
}

}  // namespace

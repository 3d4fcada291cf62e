#include "app/completion.h"

#include <gtest/gtest.h>

#include "app/terminal_messages.h"
#include "app/terminal_statements.h"
#include "parser/statement_words.h"
#include "relations.h"

namespace {

using Names = std::vector<std::string>;

// Students and Enrol share the column Sid; Stock shares their first letter.
class CompletionTest : public testing::Test {
 protected:
  void SetUp() override {
    catalogue.add(makeRelation("Students", {"Sid", "Name", "Year"}));
    catalogue.add(makeRelation("Enrol", {"Sid", "Course", "Grade"}));
    catalogue.add(makeRelation("Stock", {"Item"}));
  }
  Names offered(std::string_view before, std::string_view prefix, std::string_view after = "") {
    return completionsFor(before, prefix, after, catalogue);
  }
  Catalogue catalogue;
};

TEST_F(CompletionTest, OffersWhatTheStatementMakesPlain) {
  struct Case {
    std::string_view before, prefix, after;
    Names expected;
  };
  const Case cases[] = {
      // A statement begins with a command word or a target name.
      {"", "S", "", {"SAVE", "SHOW", "SQL", "STRICT", "Stock", "Students"}},
      {"", "u", "", {"UNDO", "UPDATE"}},
      // Relation names alone where only a name may stand.
      {"INSERT INTO ", "S", "", {"Stock", "Students"}},
      {"CLOSE ", "", "", {"Enrol", "Stock", "Students"}},
      {"SHOW ", "St", "", {"Stock", "Students"}},
      {"SHOW ", "s", "", {"select"}},
      {"X <- ", "", "", {"Enrol", "Stock", "Students", "project", "rename", "select"}},
      {"X <- Students + ", "S", "", {"Stock", "Students"}},
      {"X <- project ( Name ) ", "S", "", {"Stock", "Students"}},
      // The next word of a form.
      {"INSERT ", "", "", {"INTO"}},
      {"INSERT INTO Students ", "", "", {"VALUES"}},
      {"INSERT INTO Students VALUES ", "f", "", {"FROM"}},
      {"INSERT INTO Students VALUES FROM ", "R", "", {"RELATION"}},
      {"INSERT INTO Students VALUES FROM RELATION ", "E", "", {"Enrol"}},
      {"CREATE ", "t", "", {"TABLE"}},
      {"HELP ", "SH", "", {"SHOW"}},
      {"MODE ", "", "", {"COLUMNS", "CSV", "LATEX", "MARKDOWN", "TABLE"}},
      {"TRACE ", "o", "", {"OFF", "ON"}},
      {"PAGER OFF ", "", "", {}},
      // The terminal's statements of an expression take one as SHOW does.
      {"EXPLAIN ", "S", "", {"STEPS", "Stock", "Students", "select"}},
      {"EXPLAIN STEPS Students - ", "E", "", {"Enrol"}},
      {"LATEX ", "p", "", {"project"}},
      {"COMPARE Students ", "S", "", {"Stock", "Students"}},
      {"COMPARE ( ", "s", "", {"select"}},
      // Inside a condition or a column list, the columns of its relation once it is written.
      {"X <- select ( ", "", " == \"1\" ) Enrol ;", {"Course", "Grade", "Sid"}},
      {"X <- select ( Sid == \"1\" && ", "", ") Students ;", {"Name", "Sid", "Year"}},
      {"X <- project ( ", "", ") ( Stock ) ;", {"Course", "Grade", "Item", "Name", "Sid", "Year"}},
      {"X <- select ( ", "N", "", {"Name"}},
      // Nothing where a value, an operator or a new name comes.
      {"INSERT INTO Students VALUES FROM ( ", "", "", {}},
      {"X <- Students ", "", "", {}},
      {"X <- rename ( ", "S", ") Students ;", {}},
      {"SAVE ", "S", "", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(offered(c.before, c.prefix, c.after), c.expected)
        << "'" << c.before << "[" << c.prefix << "]" << c.after << "'";
}

TEST_F(CompletionTest, ElsewhereOffersEveryWordAndName) {
  EXPECT_EQ(offered("CREATE TABLE T ( ", "S"),
            (Names{"SAVE", "SET", "SHOW", "SQL", "STRICT", "Sid", "Stock", "Students", "select"}));
}

// A word added to the word table must be offered by completion and named on HELP's screen.
TEST_F(CompletionTest, OffersAndHelpNamesEveryWordOfTheTable) {
  std::vector<std::string_view> words(kAlgebraWords.begin(), kAlgebraWords.end());
  words.insert(words.end(), kFormWords.begin(), kFormWords.end());
  for (const CommandWord& command : commandWords()) words.push_back(command.word);
  for (const TerminalStatement& statement : terminalStatements()) words.push_back(statement.word);
  TokenList help = tokenize(terminal_messages::kHelpForms);
  auto named = [&](std::string_view word) {
    return std::find(help.begin(), help.end(), word) != help.end();
  };
  for (std::string_view word : words) {
    Names offers = offered("CREATE TABLE T ( ", word);
    EXPECT_NE(std::find(offers.begin(), offers.end(), word), offers.end()) << word;
    EXPECT_TRUE(named(word)) << word;
  }
  for (std::string_view op : kOperators) EXPECT_TRUE(named(op)) << op;
}

TEST(CandidateColumnsTest, ListsDownTheColumnsThatFitTheWidth) {
  const Names names{"a", "bb", "ccc", "dddd", "e"};
  struct Case {
    std::size_t width, rows;
    std::string listing;
  };
  const Case cases[] = {
      {80, 10, "a     bb    ccc   dddd  e\n"},
      {14, 10, "a     dddd\nbb    e\nccc\n"},
      {1, 10, "a\nbb\nccc\ndddd\ne\n"},
      {14, 2, "a     ccc\nbb    dddd\n... and 1 more; type more of the name to narrow them\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(candidateColumns(names, c.width, c.rows), c.listing) << c.width << " " << c.rows;
}

// What Tab puts in the word's place: as far as the candidates agree, in their case, a blank after
// a single one at the end of the line, and nothing that would not add to the word.
TEST(CompletedWordTest, AddsWhatTheCandidatesShare) {
  struct Case {
    Names candidates;
    const char* prefix;
    bool atEnd;
    std::optional<std::string> completed;
  };
  const Case cases[] = {
      {{"SHOW"}, "sh", true, "SHOW "},          {{"SHOW"}, "sh", false, "SHOW"},
      {{"Pets", "PetsOld"}, "P", true, "Pets"}, {{"Pets"}, "Pets", true, "Pets "},
      {{"Pets"}, "Pets", false, std::nullopt},  {{"SAVE", "SHOW", "SQL"}, "s", true, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(completedWord(c.candidates, c.prefix, c.atEnd), c.completed)
        << c.prefix << " " << c.atEnd;
}

}  // namespace

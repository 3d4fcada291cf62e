#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/hints.h"
#include "app/terminal_statements.h"
#include "capture.h"
#include "engine/db_engine.h"
#include "parser/session.h"

namespace {

// A run at a terminal where S and R have an INTEGER column Id and a text column Name, and T has
// a column Sid: the line's notices, each hint worded with the line, as the prompt loop words it,
// and how the line ended.
std::vector<std::pair<Notice, std::string>> hintsOf(const std::string& line,
                                                    Outcome* outcome = nullptr) {
  DBEngine engine;
  Session session(engine, SessionMode::kTerminal, terminalStatements());
  captureOutput([&] {
    for (const char* setUp :
         {"CREATE TABLE S ( Id INTEGER , Name VARCHAR(8) ) PRIMARY KEY ( Id ) ;",
          "CREATE TABLE R ( Id INTEGER , Name VARCHAR(8) ) PRIMARY KEY ( Id ) ;",
          "CREATE TABLE T ( Sid INTEGER ) PRIMARY KEY ( Sid ) ;",
          "INSERT INTO S VALUES FROM ( 1 , \"a\" ) ;"})
      runLine(session, setUp);
    session.notices().take();
    Outcome ended = runLine(session, line);
    if (outcome) *outcome = ended;
  });
  std::vector<std::pair<Notice, std::string>> hints;
  for (Notice& notice : session.notices().take()) {
    std::string hint = hintText(notice, line);
    hints.emplace_back(std::move(notice), std::move(hint));
  }
  return hints;
}

// The statement a hint says to write, when it says to write one: what follows its last "write ".
std::string fixOf(const std::string& hint) {
  std::size_t at = hint.rfind("write ");
  return at == std::string::npos ? std::string() : hint.substr(at + 6);
}

// Every hint that says "write ..." gives a statement that, typed in place of the mistaken one,
// runs and is read without a hint of the same cause.
TEST(HintFixesTest, EveryFixTypedInPlaceIsReadWithoutItsHint) {
  const char* const mistakes[] = {
      "show S ;",
      "X <- SELECT ( Id == \"1\" ) S ;",
      "SHOW S;",
      "SHOW S",
      "X <- select ( Name == Ann ) S ;",
      "X <- select ( Name == 'Ann' ) S ;",
      "X <- select ( Id = \"1\" || Name = \"a\" ) S ;",
      "X <- select ( Id <> \"1\" ) S ;",
      "X <- select ( Id == \"1\" and Name == \"a\" ) S ;",
      "X <- S + R - S ;",
      "X <- select ( Id==\"1\" ) S ;",
      "X <- select ( Id == \"1\") S ;",
      "X <- project ( Id, Name ) S ;",
      "X <- rename ( Sid, Nm ) S ;",
      "X <- S* R ;",
      "INSERT INTO S VALUES FROM ( 2 ,\"Ann\" ) ;",
      "INSERT INTO S VALUES FROM ( 3, \"Cat\" ) ;",
      "INSERT INTO S VALUES FROM ( 4 , \"Dan Lee\" ) ;",
      "CREATE TABLE U ( n VARCHAR (10) ) PRIMARY KEY ( n ) ;",
      "CREATE TABLE V (n INTEGER) PRIMARY KEY ( n ) ;",
  };
  for (const char* mistake : mistakes) {
    std::vector<std::pair<Notice, std::string>> hints = hintsOf(mistake);
    bool fixed = false;
    for (const auto& [notice, hint] : hints) {
      std::string fix = fixOf(hint);
      if (fix.empty()) continue;
      fixed = true;
      Outcome outcome;
      std::vector<std::pair<Notice, std::string>> afterFix = hintsOf(fix, &outcome);
      EXPECT_EQ(outcome, Outcome::kDone) << mistake << "\n  " << hint;
      for (const auto& [after, again] : afterFix)
        EXPECT_NE(after.index(), notice.index()) << mistake << "\n  " << hint << "\n  " << again;
    }
    EXPECT_TRUE(fixed) << mistake << ": no hint says what to write";
  }
}

}  // namespace

#include "engine/notices.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "capture.h"
#include "engine/db_engine.h"
#include "parser/dispatch.h"
#include "scratch_directory.h"
#include "table/failure.h"

// A failure shows the notice as its cause and details.
void PrintTo(const Notice& notice, std::ostream* os) {
  *os << "cause " << static_cast<int>(notice.cause) << " {";
  for (const std::string& detail : notice.details) *os << " " << detail;
  *os << " }";
}

namespace {

using Cause = Notice::Cause;

// Statements run as typed, with notices enabled: S has an INTEGER column Id and a text column
// Name; R and T have the same columns.
class NoticesTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"S", "R", "T"}) {
      run(std::string("CREATE TABLE ") + name +
          " ( Id INTEGER , Name VARCHAR(8) ) PRIMARY KEY ( Id ) ;");
      run(std::string("INSERT INTO ") + name + " VALUES FROM ( 1 , \"a\" ) ;");
    }
    notices().setEnabled(true);
  }
  void TearDown() override {
    notices().take();
    notices().setEnabled(false);
  }
  void run(const std::string& line) {
    captureOutput([&] {
      try {
        parse(line, engine_);
      } catch (const FatalError&) {
      }
    });
  }
  std::vector<Notice> noticesOf(const std::string& line) {
    run(line);
    return notices().take();
  }
  DBEngine engine_;
};

struct Case {
  const char* line;
  std::vector<Notice> notices;
};

TEST_F(NoticesTest, EachMistakeIsNoticedWithWhatTheHintNames) {
  const Case cases[] = {
      {"show S ;", {{Cause::kCommandWordCase, {"show", "SHOW"}}}},
      {"insert INTO S VALUES FROM ( 2 , \"b\" ) ;",
       {{Cause::kCommandWordCase, {"insert", "INSERT"}}}},
      {"quit ;", {{Cause::kNotAStatement, {"quit"}}}},
      {"help ;", {{Cause::kCommandWordCase, {"help", "HELP"}}}},
      {"SHOW S;", {{Cause::kSemicolonAttached, {"S;"}}}},
      {"SHOW S", {{Cause::kNoFinalSemicolon, {"S"}}}},
      {"SHOW Ss ;", {{Cause::kRelationNotStored, {"Ss", "S"}}}},
      {"INSERT INTO Zz VALUES FROM ( 2 , \"b\" ) ;", {{Cause::kRelationNotStored, {"Zz"}}}},
      {"X1 <- select ( Id == \"1\" ) Qqq ;", {{Cause::kRelationNotStored, {"Qqq"}}}},
      {"X2 <- R + Zz ;", {{Cause::kRelationNotStored, {"Zz"}}}},
      {"X3 <- ( Zz + R ) ;", {{Cause::kRelationNotStored, {"Zz"}}}},
      {"X4 <- select ( Nme == \"a\" ) S ;",
       {{Cause::kAttributeNotFound, {"Nme", "S", "Id", "Name"}}}},
      {"X5 <- project ( Id , Nme ) S ;", {{Cause::kAttributeNotFound, {"Nme", "S", "Id", "Name"}}}},
      {"X6 <- select ( Id > 1 ) S ;", {{Cause::kUnquotedOperand, {"1"}}}},
      {"X7 <- select ( Name == \"Turkey Sandwich\" ) S ;",
       {{Cause::kBlankInValue, {"\"Turkey", "Sandwich\""}}}},
      {"X8 <- select ( Id = \"1\" ) S ;", {{Cause::kUnknownOperator, {"="}}}},
      {"X9 <- select ( Id <> \"1\" ) S ;", {{Cause::kUnknownOperator, {"<>"}}}},
      {"X10 <- select ( Id == \"1\" and Name == \"a\" ) S ;",
       {{Cause::kUnknownConnective, {"and"}}}},
      {"R <- S ;", {{Cause::kTargetExists, {"R"}}}},
      {"X11 <- R + S - T ;", {{Cause::kTokensLeftOver, {"R + S", "- T"}}}},
      {"X12 <- R + ( S - T ) * R ;", {{Cause::kTokensLeftOver, {"R + ( S - T )", "* R"}}}},
      {"X13 <- R S ;", {{Cause::kTokensLeftOver, {"R", "S"}}}},
      {"SHOW R + S ;", {{Cause::kTokensLeftOver, {"SHOW R", "+ S"}}}},
      {"X14 <- SELECT ( Id == \"1\" ) S ;", {{Cause::kAlgebraWordCase, {"SELECT", "select"}}}},
      {"X15 <- project ( Id ) ( select ( Id == \"1\" ) S ) ;",
       {{Cause::kAlgebraWordAsRelation, {"select"}}}},
      {"UPDATE S SET ( Name = \"b\" ) WHERE Id == 1 ;", {{Cause::kNoDataChanged, {"UPDATE"}}}},
      {"DELETE FROM S WHERE Id == 1 ;", {{Cause::kNoDataChanged, {"DELETE FROM"}}}},
      {"INSERT INTO S VALUES FROM ( \"2\" , \"b\" ) ;",
       {{Cause::kInsertType, {"\"2\"", "Id", "INTEGER"}}}},
      {"INSERT INTO S VALUES FROM ( 2 , b ) ;",
       {{Cause::kInsertType, {"b", "Name", "VARCHAR(8)"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(noticesOf(c.line), c.notices) << c.line;
}

TEST_F(NoticesTest, WellFormedStatementsNoticeNothing) {
  const char* lines[] = {
      "SHOW S ;",
      "SHOW ( R + S ) ;",
      "Y1 <- select ( Id == \"1\" && Name != \"b\" ) S ;",
      "Y2 <- select ( Id >= \"1\" || Name == Name ) S ;",
      "Y3 <- project ( Id , Name ) S ;",
      "Y4 <- R + ( S - T ) ;",
      "Y5 <- ( R * S ) ;",
      "Y6 <- rename ( a , b ) S ;",
      "Y7 <- project ( Id ) ( R + S ) ;",
      "Y8 <- S ;",
      "INSERT INTO S VALUES FROM ( 2 , \"b\" ) ;",
      "INSERT INTO S VALUES FROM RELATION R ;",
      "CREATE TABLE U ( a INTEGER ) PRIMARY KEY ( a ) ;",
      "CLOSE U ;",
  };
  for (const char* line : lines) EXPECT_EQ(noticesOf(line), std::vector<Notice>{}) << line;
}

TEST_F(NoticesTest, AReplayThatStopsSaysAtWhichLineAndHowManyFollow) {
  ScratchDirectory scratch;
  const std::string name = (scratch.path() / "replay").string();
  std::ofstream(name + ".txt") << "SHOW S ;\nshow S ;\nSHOW S ;\nSHOW S ;\n";
  EXPECT_EQ(noticesOf("OPEN " + name + " ;"),
            (std::vector<Notice>{{Cause::kCommandWordCase, {"show", "SHOW"}},
                                 {Cause::kReplayStopped, {name + ".txt", "2", "2"}}}));
}

TEST_F(NoticesTest, AReplayOfManyMistakesNoticesAScreenfulAndWhereItStopped) {
  ScratchDirectory scratch;
  const std::string name = (scratch.path() / "many").string();
  {
    std::ofstream file(name + ".txt");
    for (int i = 0; i < 5000; ++i) file << "SHOW Missing" << i << " ;\n";
    file << "show S ;\n";
  }
  std::vector<Notice> noticed = noticesOf("OPEN " + name + " ;");
  ASSERT_LE(noticed.size(), 21u);
  EXPECT_EQ(noticed.back(), (Notice{Cause::kReplayStopped, {name + ".txt", "5001", "0"}}));
}

TEST(NoticesDisabledTest, NothingIsRecordedOutsideATerminal) {
  DBEngine engine;
  captureOutput([&] {
    try {
      parse("show S ;", engine);
    } catch (const FatalError&) {
    }
  });
  EXPECT_TRUE(notices().take().empty());
}

}  // namespace

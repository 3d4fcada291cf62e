/*
 * Runs whole typed lines through a session and compares the notices the run leaves behind, in
 * order, with an exact list. The fixture builds three small tables through the same route and then
 * empties the notices, so that each check sees what its own line caused. Lines within one test
 * share one engine: a relation stored by one line is there for the next, and the order of lines
 * matters. Later tests write real files in a scratch directory to check SAVE, OPEN, replays and
 * strict mode, and the last one calls the search for closest names directly.
 */
#include "parser/notices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/hints.h"
#include "app/terminal_statements.h"
#include "capture.h"
#include "engine/db_engine.h"
#include "parser/session.h"
#include "scratch_directory.h"

// A failure shows the notice as its hint.
void PrintTo(const Notice& notice, std::ostream* os) { *os << hintText(notice); }

namespace {

// Statements run as typed, with notices enabled: S has an INTEGER column Id and a text column
// Name; R and T have the same columns.
class NoticesTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"S", "R", "T"}) {
      // The three tables get the same columns and the same single tuple, so that they can be
      // combined by + and - and the result sizes can be worked out by hand.
      run(std::string("CREATE TABLE ") + name +
          " ( Id INTEGER , Name VARCHAR(8) ) PRIMARY KEY ( Id ) ;");
      run(std::string("INSERT INTO ") + name + " VALUES FROM ( 1 , \"a\" ) ;");
    }
    // Drops whatever the set-up lines left waiting; otherwise it would be counted against the
    // first line of a test.
    session_.notices().take();
  }
  // Discards both the printed text and the outcome; a test that needs either calls runLine itself.
  void run(const std::string& line) {
    captureOutput([&] { runLine(session_, line); });
  }
  // Taking the notices also empties the list, so two calls in a row never report the same notice
  // twice.
  std::vector<Notice> noticesOf(const std::string& line) {
    run(line);
    return session_.notices().take();
  }
  DBEngine engine_;
  // Declared after engine_ because members are initialised in that order and the session is given
  // the engine. The mode and statements passed here matter: a session made from the engine alone
  // records nothing, as NoticesDisabledTest checks.
  Session session_{engine_, SessionMode::kTerminal, terminalStatements()};
};

// An empty list is an expectation too: the line must run without a notice.
struct Case {
  const char* line;
  std::vector<Notice> notices;
};

// The lines form one script. Each assignment has a target of its own, because a stored target
// would add TargetExists, and the two numbers expected for X24 depend on the tuples that the
// INSERT lines above it left in S, so adding or moving an accepted INSERT can change them. The
// integer cases sit at the 32-bit limits: 2147483648 is one too large and is noticed, while
// -2147483648 is the smallest value and passes.
TEST_F(NoticesTest, EachMistakeIsNoticedWithWhatTheHintNames) {
  const Case cases[] = {
      {"show S ;", {notice::CommandWordCase{"show", "SHOW"}}},
      {"insert INTO S VALUES FROM ( 2 , \"b\" ) ;", {notice::CommandWordCase{"insert", "INSERT"}}},
      {"quit ;", {notice::NotHere{"quit", notice::Asked::kLeave}}},
      {"quit", {notice::NotHere{"quit", notice::Asked::kLeave}}},
      {"\\q", {notice::NotHere{"\\q", notice::Asked::kLeave}}},
      {"exit", {notice::NotHere{"exit", notice::Asked::kLeave}}},
      {".help ;", {notice::NotHere{".help", notice::Asked::kHelp}}},
      {"Help ;", {notice::NotHere{"Help", notice::Asked::kHelp}}},
      {".tables", {notice::NotHere{".tables", notice::Asked::kList}}},
      {"hlp ;", {notice::NotAStatement{"hlp"}}},
      {"SHOW S;", {notice::SemicolonAttached{"S;"}}},
      {"SHOW S", {notice::NoFinalSemicolon{"S"}}},
      {"SHOW Ss ;", {notice::RelationNotStored{"Ss", {"S"}}}},
      {"INSERT INTO Zz VALUES FROM ( 2 , \"b\" ) ;", {notice::RelationNotStored{"Zz", {}}}},
      {"X1 <- select ( Id == \"1\" ) Qqq ;", {notice::RelationNotStored{"Qqq", {}}}},
      {"X2 <- R + Zz ;", {notice::RelationNotStored{"Zz", {}}}},
      {"X3 <- ( Zz + R ) ;", {notice::RelationNotStored{"Zz", {}}}},
      {"X4 <- select ( Nme == \"a\" ) S ;", {notice::ColumnMisspelt{"Nme", "S", {"Name"}}}},
      {"X4a <- select ( Qq == \"a\" ) S ;", {notice::AttributeNotFound{"Qq", "S", {"Id", "Name"}}}},
      {"X4b <- select ( Id == Idd ) S ;", {notice::ColumnMisspelt{"Idd", "S", {"Id"}}}},
      {"X5 <- project ( Id , Nme ) S ;", {notice::ColumnMisspelt{"Nme", "S", {"Name"}}}},
      {"X6 <- select ( Id > 1 ) S ;", {notice::UnquotedOperand{"1"}}},
      {"X7 <- select ( Name == \"Turkey Sandwich\" ) S ;",
       {notice::BlankInValue{"\"Turkey", "Sandwich\""}}},
      {"X8 <- select ( Id = \"1\" ) S ;", {notice::UnknownOperator{"="}}},
      {"X9 <- select ( Id <> \"1\" ) S ;", {notice::UnknownOperator{"<>"}}},
      {"X10 <- select ( Id == \"1\" and Name == \"a\" ) S ;", {notice::UnknownConnective{"and"}}},
      {"R <- S ;", {notice::TargetExists{"R"}}},
      {"X11 <- R + S - T ;", {notice::TokensLeftOver{"R + S", "- T", "R +", "S"}}},
      {"X12 <- R + ( S - T ) * R ;", {notice::TokensLeftOver{"R + ( S - T )", "* R", "", ""}}},
      {"X13 <- R S ;", {notice::TokensLeftOver{"R", "S", "", ""}}},
      {"SHOW R + S ;", {notice::TokensLeftOver{"SHOW R", "+ S", "SHOW", "R"}}},
      {"X14 <- SELECT ( Id == \"1\" ) S ;", {notice::AlgebraWordCase{"SELECT", "select"}}},
      {"X15 <- project ( Id ) ( select ( Id == \"1\" ) S ) ;",
       {notice::AlgebraWordAsRelation{"select"}}},
      {"UPDATE S SET ( Name = \"b\" ) WHERE Id == 1 ;", {notice::NoDataChanged{"UPDATE"}}},
      {"DELETE FROM S WHERE Id == 1 ;", {notice::NoDataChanged{"DELETE FROM"}}},
      {"INSERT INTO S VALUES FROM ( \"2\" , \"b\" ) ;",
       {notice::InsertType{"\"2\"", "Id", "INTEGER"}}},
      {"INSERT INTO S VALUES FROM ( 2 , b ) ;", {notice::InsertType{"b", "Name", "VARCHAR(8)"}}},
      // Tokens glued together, accepted or not: the run as it should be written.
      {"INSERT INTO S VALUES FROM ( 3, \"c\" ) ;",
       {notice::GluedTokens{"( 3, \"c\" ) ;", "( 3 , \"c\" ) ;"}}},
      {"INSERT INTO S VALUES FROM ( 3,\"c\" ) ;",
       {notice::GluedTokens{"( 3,\"c\" ) ;", "( 3 , \"c\" ) ;"}}},
      {"INSERT INTO S VALUES FROM (3 , \"c\") ;",
       {notice::GluedTokens{"(3 , \"c\") ;", "( 3 , \"c\" ) ;"}}},
      {"INSERT INTO S VALUES FROM ( 3 , \"c\", ) ;",
       {notice::GluedTokens{"( 3 , \"c\", ) ;", "( 3 , \"c\" , ) ;"}}},
      {"X16 <- select ( Name==\"a\" ) S ;", {notice::GluedTokens{"Name==\"a\"", "Name == \"a\""}}},
      {"X17 <- select ( Id>=\"1\" ) S ;", {notice::GluedTokens{"Id>=\"1\"", "Id >= \"1\""}}},
      {"X18 <- select ( Id == Id&& Name == \"a\" ) S ;",
       {notice::GluedTokens{"Id == Id&& Name == \"a\"", "Id == Id && Name == \"a\""}}},
      {"X19 <- select (Id == \"1\" ) S ;",
       {notice::GluedTokens{"(Id == \"1\" ) S ;", "( Id == \"1\" ) S ;"}, notice::Form{"select"}}},
      {"X <-S ;", {notice::GluedTokens{"X <-S ;", "X <- S ;"}}},
      {"CREATE TABLE U (a INTEGER, b VARCHAR(8)) ;",
       {notice::GluedTokens{"(a INTEGER, b VARCHAR(8)) ;", "( a INTEGER , b VARCHAR(8) ) ;"}}},
      {"INSERT INTO S VALUES FROM ( 4 , \"Turkey Sandwich\" ) ;",
       {notice::BlankInTuple{"\"Turkey", "Sandwich\""}}},
      {"X20 <- project Id S ;", {notice::Form{"project"}}},
      {"X20a <- project ( Id, Name ) S ;", {notice::GluedTokens{"Id, Name", "Id , Name"}}},
      {"X21 <- rename ( a ) S ;", {notice::RenameCount{1, "S", {"Id", "Name"}}}},
      {"X22 <- S - ( S * R ) ;",
       {notice::NotUnionCompatible{
           "diff", "S", "TEMP", {"Id", "Name"}, {"Id", "Name", "Id", "Name"}}}},
      {"X23 <- select ( Name < \"b\" ) S ;",
       {notice::OrderingNotInteger{"<", "Name", "VARCHAR(8)"}}},
      {"CLOSE Ss ;", {notice::RelationNotStored{"Ss", {"S"}}}},
      {"INSERT INTO S VALUES FROM ( 12abc , \"d\" ) ;", {notice::NotAnInteger{"12abc", "Id"}}},
      {"INSERT INTO S VALUES FROM ( 99999999999 , \"d\" ) ;",
       {notice::NotAnInteger{"99999999999", "Id"}}},
      {"INSERT INTO S VALUES FROM ( 2147483648 , \"d\" ) ;",
       {notice::NotAnInteger{"2147483648", "Id"}}},
      {"INSERT INTO S VALUES FROM ( -2147483648 , \"d\" ) ;", {}},
      {"INSERT INTO S VALUES FROM ( +7 , \"d\" ) ;", {}},
      // The first result with duplicates, and only the first.
      {"X24 <- project ( Name ) S ;", {notice::DuplicatesKept{"X24", 8, 3}}},
      {"X25 <- project ( Name ) S ;", {}},
      {"CREATE TABLE R ( Id INTEGER ) ;", {notice::TableStored{"R"}}},
  };
  // EXPECT rather than ASSERT lets the remaining lines run after a mismatch, and the line itself
  // names the failing case.
  for (const Case& c : cases) EXPECT_EQ(noticesOf(c.line), c.notices) << c.line;
}

// The hint for a target already stored offers UNDO only when the statement kept just before
// made the older one.
TEST_F(NoticesTest, ATargetMadeJustBeforeIsOfferedToUndo) {
  // Runs a line inside its own undo scope and keeps it, which makes it the latest kept statement
  // for the next call. The notices are taken before keep, while the statement before this one is
  // still the last kept.
  auto kept = [&](const std::string& line) {
    UndoScope scope(engine_);
    std::vector<Notice> noticed = noticesOf(line);
    scope.keep(line);
    return noticed;
  };
  // The operator = is noticed, yet the line still stores B. The corrected line after it therefore
  // meets a target made just before.
  kept("B <- select ( Id = \"1\" ) S ;");
  EXPECT_EQ(kept("B <- select ( Id == \"1\" ) S ;"),
            (std::vector<Notice>{notice::TargetExists{"B", /*olderJustMade=*/true}}));
  // Storing C in between makes B no longer the work of the latest kept statement, so the same
  // notice comes without the flag.
  kept("C <- S ;");
  EXPECT_EQ(kept("B <- S ;"), (std::vector<Notice>{notice::TargetExists{"B"}}));
}

// At a terminal a SAVE says how many statements went to which file, and which relations closed
// in this run the file makes again; SAVE NAME.txt and OPEN NAME.txt hear that .txt is added.
TEST_F(NoticesTest, ASaveAtATerminalSaysWhatItWroteAndWhatItBringsBack) {
  ScratchDirectory scratch;
  const std::string name = (scratch.path() / "s").string();
  const std::string path = name + ".txt";
  // R closed; T closed and made again, so that OPEN brings back the older T before it; U made
  // twice and closed once: both come back. S stays.
  for (const char* line :
       {"CLOSE R ;", "CLOSE Zz ;", "CLOSE T ;", "T <- S ;", "U <- S ;", "U <- S ;", "CLOSE U ;"}) {
    // One scope for each line, so that undoKept further down takes back just the CLOSE of U and
    // not the whole list.
    UndoScope typed(engine_);
    noticesOf(line);
    typed.keep(line);
  }
  // Nine is the six set-up statements plus the three assignments; the four CLOSE lines are not
  // counted. Zz was never stored, so closing it yields no ClosedInFile.
  EXPECT_EQ(noticesOf("SAVE " + name + " ;"),
            (std::vector<Notice>{notice::Saved{path, 9}, notice::ClosedInFile{"R", path, name},
                                 notice::ClosedInFile{"T", path, name},
                                 notice::ClosedInFile{"U", path, name}}));
  // Taken back, the CLOSE of U leaves it as the file makes it.
  engine_.undoKept();
  // The extension is added even to a name that has it, so the file is s.txt.txt and the name to
  // open it by is s.txt. U is no longer closed and drops out of the list, and the count stays at
  // nine because neither a CLOSE nor the earlier SAVE adds to it.
  EXPECT_EQ(noticesOf("SAVE " + name + ".txt ;"),
            (std::vector<Notice>{
                notice::Saved{path + ".txt", 9}, notice::ClosedInFile{"R", path + ".txt", path},
                notice::ClosedInFile{"T", path + ".txt", path}, notice::TxtAdded{"SAVE", path}}));
  // Only the last notice is compared, since replaying statements whose relations are already
  // stored can add others before it.
  EXPECT_EQ(noticesOf("OPEN " + path + " ;").back(), Notice(notice::TxtAdded{"OPEN", path}));
}

// Under strict a line that a notice calls a mistake is taken back whole and unlogged, a fatal
// one too, and its notices wait still; a replayed line is refused alone. Other lines run as
// they would without it.
TEST_F(NoticesTest, StrictRefusesAMistakenLineAndNothingElse) {
  session_.settings.strict = true;
  ScratchDirectory scratch;
  const std::string name = (scratch.path() / "r").string();
  // Two good lines, 5 and 7, surround two mistaken ones: 6x is no integer, and rename gives one
  // name for two columns. The good line at the end shows that the replay goes on after a refusal.
  std::ofstream(name + ".txt") << "INSERT INTO S VALUES FROM ( 5 , \"e\" ) ;\n"
                                  "INSERT INTO S VALUES FROM ( 6x , \"f\" ) ;\n"
                                  "X <- rename ( a ) S ;\n"
                                  "INSERT INTO S VALUES FROM ( 7 , \"g\" ) ;\n";
  // Copies each logged line into a string of its own, so that the earlier list can still be
  // compared after more lines are logged.
  auto log = [&] {
    std::vector<std::string> lines;
    engine_.commands().forEachLine([&](std::string_view line) { lines.emplace_back(line); });
    return lines;
  };
  std::vector<std::string> before = log();
  captureOutput([&] {
    EXPECT_EQ(runLine(session_, "INSERT INTO S VALUES FROM ( 12abc , \"d\" ) ;"),
              Outcome::kRejected);
    EXPECT_EQ(session_.notices().take(),
              (std::vector<Notice>{notice::NotAnInteger{"12abc", "Id"}}));
    // A wrong rename count is a fatal error in the engine; here it must come back as an ordinary
    // rejection.
    EXPECT_EQ(runLine(session_, "X <- rename ( a ) S ;"), Outcome::kRejected);
    session_.notices().take();
    EXPECT_EQ(log(), before);
    // Still the one tuple from the set-up, so the refused INSERT left nothing behind.
    EXPECT_EQ(engine_.findRelation("S")->tupleCount(), 1u);
    // The OPEN itself succeeds although two of the lines it replays are refused.
    EXPECT_EQ(runLine(session_, "OPEN " + name + " ;"), Outcome::kDone);
  });
  // Two typed lines and two replayed ones. S then holds three tuples: the set-up tuple and those
  // with Id 5 and 7.
  EXPECT_EQ(session_.refusedLines, 4u);
  EXPECT_EQ(engine_.findRelation("S")->tupleCount(), 3u);
  EXPECT_FALSE(engine_.isRelation("X"));
  std::vector<std::string> after = log();
  // Compares only what was logged after the snapshot: the OPEN comes first, then the replayed
  // lines that were accepted.
  EXPECT_EQ(
      std::vector<std::string>(after.begin() + static_cast<long>(before.size()), after.end()),
      (std::vector<std::string>{"OPEN " + name + " ;", "INSERT INTO S VALUES FROM ( 5 , \"e\" ) ;",
                                "INSERT INTO S VALUES FROM ( 7 , \"g\" ) ;"}));
}

// A file opened again while its statements stand would store them twice; once UNDO has taken
// its replay back, it is opened as for the first time.
TEST_F(NoticesTest, OpeningAFileWhoseStatementsStandSaysSo) {
  ScratchDirectory scratch;
  const std::string name = (scratch.path() / "again").string();
  noticesOf("SAVE " + name + " ;");
  // Counts this one notice instead of comparing the whole list, because replaying CREATE TABLE for
  // tables that exist brings notices of its own.
  auto again = [&](const std::string& line) {
    std::vector<Notice> noticed = noticesOf(line);
    return std::count(noticed.begin(), noticed.end(), Notice(notice::ReplayedAgain{name + ".txt"}));
  };
  {
    // The first replay is taken back, so the second OPEN still counts as the first. The second
    // runs outside a scope and stands, which is why the third is noticed.
    UndoScope typed(engine_);
    EXPECT_EQ(again("OPEN " + name + " ;"), 0);
    typed.rollBack();
  }
  EXPECT_EQ(again("OPEN " + name + " ;"), 0);
  EXPECT_EQ(again("OPEN " + name + " ;"), 1);
}

// SAVE ; and OPEN ; at a terminal would take ";" for a name: they say so and do nothing.
TEST_F(NoticesTest, ASaveOrOpenWithoutANameDoesNothingAtATerminal) {
  for (const char* word : {"SAVE", "OPEN"}) {
    std::string printed = captureOutput(
        [&] { EXPECT_EQ(runLine(session_, std::string(word) + " ;"), Outcome::kRejected); });
    // The echo of the command must be all that is printed, so no message of a save or a replay may
    // follow it.
    EXPECT_EQ(printed, "\nPassing the following arguments to dbEngine: \nCommand: " +
                           std::string(word) + "\n");
    EXPECT_EQ(session_.notices().take(), std::vector<Notice>{notice::NameNeeded{word}});
  }
  // With ";" taken as the name, the file would have been ";.txt" in the working directory.
  EXPECT_FALSE(std::filesystem::exists(";.txt"));
}

// Guards against false alarms. Commas and parentheses inside quotes, and the parentheses of
// VARCHAR(20), must not count as glued tokens. Y3 and Y7 stand above the INSERT lines on purpose
// of order: S then holds one tuple, so their results have no duplicates to notice.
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
      "CREATE TABLE V ( a VARCHAR(20) , b INTEGER ) PRIMARY KEY ( a ) ;",
      "INSERT INTO V VALUES FROM ( \"x,y\" , -3 ) ;",
      "INSERT INTO V VALUES FROM ( \"(z)\" , 4 ) ;",
      "Y9 <- select ( a == \"x,y\" || b < \"0\" ) V ;",
  };
  for (const char* line : lines) EXPECT_EQ(noticesOf(line), std::vector<Notice>{}) << line;
}

TEST_F(NoticesTest, AReplayThatStopsSaysAtWhichLineAndHowManyFollow) {
  ScratchDirectory scratch;
  const std::string name = (scratch.path() / "replay").string();
  std::ofstream(name + ".txt") << "SHOW S ;\nshow S ;\nSHOW S ;\nSHOW S ;\n";
  EXPECT_EQ(noticesOf("OPEN " + name + " ;"),
            (std::vector<Notice>{notice::CommandWordCase{"show", "SHOW"},
                                 notice::ReplayStopped{name + ".txt", 2, 2}}));
}

TEST_F(NoticesTest, AReplayOfManyMistakesNoticesAScreenfulAndWhereItStopped) {
  ScratchDirectory scratch;
  const std::string name = (scratch.path() / "many").string();
  {
    // The inner block closes the stream, so the text is on disk before OPEN reads it.
    std::ofstream file(name + ".txt");
    for (int i = 0; i < 5000; ++i) file << "SHOW Missing" << i << " ;\n";
    file << "show S ;\n";
  }
  std::vector<Notice> noticed = noticesOf("OPEN " + name + " ;");
  // The limit includes the stop notice, which must be kept, and come last, however many mistakes
  // were noticed before it.
  ASSERT_LE(noticed.size(), 21u);
  EXPECT_EQ(noticed.back(), Notice(notice::ReplayStopped{name + ".txt", 5001, 0}));
}

TEST(NoticesDisabledTest, NothingIsRecordedOutsideATerminal) {
  DBEngine engine;
  // No mode and no statements are given here; the same line typed in the fixture's session yields
  // a CommandWordCase.
  Session session(engine);
  captureOutput([&] { runLine(session, "show S ;"); });
  EXPECT_TRUE(session.notices().take().empty());
}

}  // namespace

// A candidate equal to the name is left out, as Menu is for Menu. One that begins with the name
// counts even when it is much longer: abcdefgh finds the whole alphabet but not badcfehg, whose
// letters are swapped in pairs.
TEST(ClosestNamesTest, NamesWithinAFewMistakesOrBeginningSoComeClosestFirst) {
  std::string longName(3200, 'q');
  std::string oneSlip = longName;
  oneSlip[1] = 'x';
  std::string manySlips = longName;
  // Nine changed letters, at positions 2, 302 and so on up to 2402, are too many even for a name
  // of 3200 letters, while one change or one added letter is accepted.
  for (std::size_t i = 0; i < 9; ++i) manySlips[2 + i * 300] = 'x';
  std::string longer = longName + "s";
  struct {
    std::string name;
    std::vector<std::string_view> candidates;
    std::vector<std::string> closest;
  } cases[] = {
      {"Fod", {"Food", "Drink", "fOOd"}, {"Food", "fOOd"}},
      {"Fo", {"Fooooood", "Food", "Fx"}, {"Fx", "Food", "Fooooood"}},
      {"Menu", {"Menus", "Mean", "Menu", "Manu", "Venue"}, {"Menus", "Manu"}},
      {"abcdefgh", {"badcfehg", "abcdefghijklmnopqrstuvwxyz"}, {"abcdefghijklmnopqrstuvwxyz"}},
      {longName, {manySlips, oneSlip, longer}, {oneSlip, longer}},
  };
  // A long name is shown by its first letters and its length.
  auto shown = [](std::vector<std::string> names) {
    // The shortened forms still differ: the slip at position 1 gives qxqqqqqq3200, the first of
    // the nine slips gives qqxqqqqq3200, and the name with a letter added ends in 3201.
    for (std::string& name : names) name = name.substr(0, 8) + std::to_string(name.size());
    return names;
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown(closestNames(c.name, c.candidates)), shown(c.closest)) << c.name.substr(0, 8);
}

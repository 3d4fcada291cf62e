#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/terminal_statements.h"
#include "capture.h"
#include "engine/db_engine.h"
#include "parser/session.h"
#include "parser/sql_script.h"
#include "scratch_directory.h"

namespace {

// R and S have the columns a and b, R with a duplicate tuple; T has other columns. The
// terminal's statements are allowed, as at a terminal.
class TeachingTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* line : {
             "CREATE TABLE R ( a INTEGER , b VARCHAR(8) ) PRIMARY KEY ( a ) ;",
             "INSERT INTO R VALUES FROM ( 1 , \"x\" ) ;",
             "INSERT INTO R VALUES FROM ( 07 , \"y\" ) ;",
             "INSERT INTO R VALUES FROM ( 1 , \"x\" ) ;",
             "INSERT INTO R VALUES FROM ( 3 , \"z\" ) ;",
             "CREATE TABLE S ( a INTEGER , b VARCHAR(8) ) ;",
             "INSERT INTO S VALUES FROM ( 1 , \"x\" ) ;",
             "INSERT INTO S VALUES FROM ( 7 , \"y\" ) ;",
             "CREATE TABLE T ( c INTEGER ) ;",
             "INSERT INTO T VALUES FROM ( 5 ) ;",
         })
      run(line);
  }
  std::string run(const std::string& line) {
    return captureOutput([&] { runLine(session_, line); });
  }
  // The output with each node's time left out, as it differs from run to run.
  std::string untimed(const std::string& line) {
    std::string text = run(line);
    for (std::size_t at = 0; (at = text.find(" ms", at)) != std::string::npos;) {
      std::size_t start = text.rfind(", ", at);
      if (start == std::string::npos) break;
      text.erase(start, at + 3 - start);
      at = start;
    }
    return text;
  }
  DBEngine engine_;
  Session session_{engine_, SessionMode::kExtended, terminalStatements()};
};

struct Case {
  const char* statement;
  const char* expected;
};

TEST_F(TeachingTest, ExplainDrawsTheTreeAsTheEvaluatorReadIt) {
  const Case cases[] = {
      // && and || take the whole rest of the chain; || starts again from the level's input.
      {"EXPLAIN select ( a == \"1\" || b == \"z\" && a != \"3\" ) R ;",
       "select ( a == \"1\" || ( b == \"z\" && a != \"3\" ) )  ->  TEMP ( a INTEGER , b "
       "VARCHAR(8) ), 2 tuples\n"
       "\u251c\u2500 R (stored)  ->  R ( a INTEGER , b VARCHAR(8) ), 4 tuples\n"
       "\u2514\u2500 a == \"1\": keeps 2 tuples, then || with the same input  ->  TEMP ( a "
       "INTEGER , b VARCHAR(8) ), 2 tuples\n"
       "   \u2514\u2500 b == \"z\": keeps 1 tuple, then && on them  ->  R ( a INTEGER , b "
       "VARCHAR(8) ), 0 tuples\n"
       "      \u2514\u2500 a != \"3\": keeps 0 tuples  ->  R ( a INTEGER , b VARCHAR(8) ), 0 "
       "tuples\n"},
      // One operator a level: what follows S is not read; a refused union is its left operand.
      {"EXPLAIN R + S - T ;",
       "+ union  ->  TEMP ( a INTEGER , b VARCHAR(8) ), 5 tuples\n"
       "\u251c\u2500 R (stored)  ->  R ( a INTEGER , b VARCHAR(8) ), 4 tuples\n"
       "\u2514\u2500 S (stored)  ->  S ( a INTEGER , b VARCHAR(8) ), 2 tuples\n"},
      {"EXPLAIN R + ( T * S ) ;",
       "+ union refused, the column names differ: the left operand  ->  R ( a INTEGER , b "
       "VARCHAR(8) ), 4 tuples\n"
       "\u251c\u2500 R (stored)  ->  R ( a INTEGER , b VARCHAR(8) ), 4 tuples\n"
       "\u2514\u2500 * cross product  ->  TEMP ( c INTEGER , a INTEGER , b VARCHAR(8) ), 2 "
       "tuples\n"
       "   \u251c\u2500 T (stored)  ->  T ( c INTEGER ), 1 tuple\n"
       "   \u2514\u2500 S (stored)  ->  S ( a INTEGER , b VARCHAR(8) ), 2 tuples\n"},
      // After "(" the name is looked up without a test: the first stored relation stands in.
      {"EXPLAIN ( Q - S ) ;",
       "- difference  ->  TEMP ( a INTEGER , b VARCHAR(8) ), 2 tuples\n"
       "\u251c\u2500 ( Q : not stored, the first stored relation R stands in  ->  R ( a "
       "INTEGER , b VARCHAR(8) ), 4 tuples\n"
       "\u2514\u2500 S (stored)  ->  S ( a INTEGER , b VARCHAR(8) ), 2 tuples\n"},
      // A project's operand is an operator form: "select" there is a name looked up.
      {"EXPLAIN project ( b ) ( select ( a == \"1\" ) R ) ;",
       "project ( b )  ->  R Projection ( b VARCHAR(8) ), 4 tuples\n"
       "\u2514\u2500 ( select : not stored, the first stored relation R stands in  ->  R ( a "
       "INTEGER , b VARCHAR(8) ), 4 tuples\n"},
      {"EXPLAIN select ( a > 2 && b == \"x\" ) R ;",
       "select ( a > )  ->  R ( a INTEGER , b VARCHAR(8) ), 4 tuples\n"
       "\u251c\u2500 R (stored)  ->  R ( a INTEGER , b VARCHAR(8) ), 4 tuples\n"
       "\u2514\u2500 2 is neither a column nor a quoted value: keeps every tuple  ->  R ( a "
       "INTEGER , b VARCHAR(8) ), 4 tuples\n"},
      {"EXPLAIN nothing ;", "nothing: no form reads nothing  ->  TEMP ( ), 0 tuples\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(untimed(c.statement), c.expected) << c.statement;
}

// STEPS shows under a level that a connective follows the tuples its comparison kept, which its
// line counts, before the value the connective made of them.
TEST_F(TeachingTest, ExplainStepsShowsWhatEachComparisonKept) {
  run("MODE CSV ;");
  std::string steps = untimed("EXPLAIN STEPS select ( a != \"3\" && b == \"x\" ) R ;");
  EXPECT_NE(steps.find("a != \"3\": keeps 3 tuples, then && on them  ->  R ( a INTEGER , b "
                       "VARCHAR(8) ), 2 tuples\n"
                       "a != \"3\" keeps:\na,b\r\n1,x\r\n07,y\r\n1,x\r\n"
                       "The value, && applied:\na,b\r\n1,x\r\n1,x\r\n"),
            std::string::npos)
      << steps;
  // The last level's value is its comparison's: shown once.
  EXPECT_EQ(steps.find("b == \"x\" keeps:"), std::string::npos) << steps;
}

TEST_F(TeachingTest, LatexWritesWhatWasComputed) {
  const Case cases[] = {
      // Names in \mathrm, set at a subscript's size there; a value between typeset quotes.
      {"LATEX select ( a >= \"07\" || b == \"x_{1}\" && a != b ) R ;",
       "$\\sigma_{\\mathrm{a} \\geq 7 \\lor (\\mathrm{b} = \\mathrm{`x\\_\\{1\\}\\mathchar\"7027} "
       "\\land \\mathrm{a} \\neq \\mathrm{b})}(\\mathrm{R})$\n"},
      // A refused operator is its left operand, and a comment says so.
      {"LATEX R - ( S + ( R * T ) ) ;",
       "$\\mathrm{R} - \\mathrm{S}$\n"
       "% a union is refused (the column names differ): the formula shows its left operand\n"},
      {"LATEX rename ( w , x , y , z ) ( R * ( S - R ) ) ;",
       "$\\rho_{\\mathrm{w}, \\mathrm{x}, \\mathrm{y}, \\mathrm{z}}(\\mathrm{R} \\times "
       "(\\mathrm{S} - \\mathrm{R}))$\n"},
      {"LATEX project ( b , zz , a ) R ;", "$\\pi_{\\mathrm{b}, \\mathrm{a}}(\\mathrm{R})$\n"},
      {"LATEX select ( zz == \"1\" ) R ;", "$\\sigma_{\\mathrm{true}}(\\mathrm{R})$\n"},
      {"LATEX nothing ;", "$\\emptyset$\n"},
      // An assignment, its target and all.
      {"LATEX Q <- S + R ;", "$\\mathrm{Q} \\leftarrow \\mathrm{S} \\cup \\mathrm{R}$\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.statement), c.expected) << c.statement;
}

// What a default document cannot set: a double quote is the typewriter's straight one, not
// \textquotedbl; a C1 control, CJK text and an emoji are their code points, with a comment
// that names the package.
TEST_F(TeachingTest, LatexWritesWhatADefaultDocumentSets) {
  const Case cases[] = {
      {"LATEX select ( b == \"q\"q\" ) R ;",
       "$\\sigma_{\\mathrm{b} = "
       "\\mathrm{`q\\mbox{\\texttt{\"}}q\\mathchar\"7027}}(\\mathrm{R})$\n"},
      {"LATEX select ( b == \"\xc2\x9b\xe7\x8c\xab\xf0\x9f\x98\x80\xc3\xa9\" ) R ;",
       "$\\sigma_{\\mathrm{b} = \\mathrm{`\\mbox{\\texttt{U+009B}}\\mbox{\\texttt{U+732B}}"
       "\\mbox{\\texttt{U+1F600}}\\mbox{\xc3\xa9}\\mathchar\"7027}}(\\mathrm{R})$\n"
       "% U+... stands for a character that pdflatex sets only with a package for its script "
       "(CJKutf8 for CJK text) or that it cannot set at all (emoji, controls)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.statement), c.expected) << c.statement;
}

// Missing tuples are counted by how often they occur. R holds ( "1" , "x" ) twice and the
// selection from S once, so that tuple is listed as lacking although both sides have it.
TEST_F(TeachingTest, CompareNamesTheTuplesOneSideLacks) {
  // A duplicate more: the same set, not the same bag.
  run("D <- R + S ;");
  // The order of a union matters: R + S keeps both copies of ( "1" , "x" ) and has 5 tuples, while
  // S + R starts from the single copy in S, adds only 07 and 3, and has 4.
  EXPECT_EQ(run("COMPARE D ( S + R ) ;"),
            "Columns: the same names and types, in order.\n"
            "As sets: the same tuples.\n"
            "As bags: not the same; D holds 5 tuples, ( S + R ) holds 4.\n"
            "D has 1 tuple that ( S + R ) lacks:\n"
            "  ( \"1\" , \"x\" )\n"
            "( S + R ) has 0 tuples that D lacks.\n");
  // Tuples missing on both sides; 07 and 7 differ as text.
  EXPECT_EQ(run("COMPARE R ( select ( a != \"3\" ) S ) ;"),
            "Columns: the same names and types, in order.\n"
            "As sets: not the same tuples.\n"
            "As bags: not the same; R holds 4 tuples, ( select ( a != \"3\" ) S ) holds 2.\n"
            "R has 3 tuples that ( select ( a != \"3\" ) S ) lacks:\n"
            "  ( \"07\" , \"y\" )\n"
            "  ( \"1\" , \"x\" )\n"
            "  ( \"3\" , \"z\" )\n"
            "( select ( a != \"3\" ) S ) has 1 tuple that R lacks:\n"
            "  ( \"7\" , \"y\" )\n");
  // The columns of S and T differ, so S - T yields S itself and both comparisons agree.
  EXPECT_EQ(run("COMPARE S ( S - T ) ;"),
            "Columns: the same names and types, in order.\n"
            "As sets: the same tuples.\n"
            "As bags: the same tuples, each as often.\n");
  // With different numbers of columns the report ends early, without the lines on sets and bags.
  EXPECT_EQ(run("COMPARE S T ;"),
            "Columns differ: S has ( a INTEGER , b VARCHAR(8) ), T has ( c INTEGER ).\n"
            "The tuples cannot be compared: S has 2 columns, T has 1.\n");
  // The missing second operand is met by the token reader, whose message for a statement that ends
  // too early is printed.
  EXPECT_EQ(run("COMPARE S ;"), "Failure to read: the statement ends before it is complete.\n");
}

TEST_F(TeachingTest, CompareMatchesColumnsByNameWhenOnlyTheirOrderDiffers) {
  run("CREATE TABLE Q ( b VARCHAR(8) , a INTEGER ) ;");
  run("INSERT INTO Q VALUES FROM ( \"y\" , 7 ) ;");
  run("INSERT INTO Q VALUES FROM ( \"x\" , 1 ) ;");
  run("CREATE TABLE W ( b INTEGER , a INTEGER ) ;");
  run("INSERT INTO W VALUES FROM ( 7 , 1 ) ;");
  const Case cases[] = {
      {"COMPARE S Q ;",
       "Columns: the same names and types, in another order.\n"
       "The columns are matched by name: Q's are taken in S's order.\n"
       "As sets: the same tuples.\n"
       "As bags: the same tuples, each as often.\n"},
      // An expression's columns are matched as a stored relation's; the tuples lacking are
      // shown in the first's order.
      {"COMPARE ( project ( b , a ) R ) S ;",
       "Columns: the same names and types, in another order.\n"
       "The columns are matched by name: S's are taken in ( project ( b , a ) R )'s order.\n"
       "As sets: not the same tuples.\n"
       "As bags: not the same; ( project ( b , a ) R ) holds 4 tuples, S holds 2.\n"
       "( project ( b , a ) R ) has 3 tuples that S lacks:\n"
       "  ( \"x\" , \"1\" )\n"
       "  ( \"y\" , \"07\" )\n"
       "  ( \"z\" , \"3\" )\n"
       "S has 1 tuple that ( project ( b , a ) R ) lacks:\n"
       "  ( \"y\" , \"7\" )\n"},
      // Other types under the same names: said, and still matched by name.
      {"COMPARE W ( S * T ) ;",
       "Columns differ: W has ( b INTEGER , a INTEGER ), ( S * T ) has ( a INTEGER , b "
       "VARCHAR(8) , c INTEGER ).\n"
       "The tuples cannot be compared: W has 2 columns, ( S * T ) has 3.\n"},
      {"COMPARE W S ;",
       "Columns differ: W has ( b INTEGER , a INTEGER ), S has ( a INTEGER , b VARCHAR(8) ).\n"
       "The columns are matched by name: S's are taken in W's order.\n"
       "As sets: not the same tuples.\n"
       "As bags: not the same; W holds 1 tuples, S holds 2.\n"
       "W has 1 tuple that S lacks:\n"
       "  ( \"7\" , \"1\" )\n"
       "S has 2 tuples that W lacks:\n"
       "  ( \"x\" , \"1\" )\n"
       "  ( \"y\" , \"7\" )\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.statement), c.expected) << c.statement;
  // Matching took nothing from the stored relation.
  EXPECT_EQ(run("COMPARE Q Q ;"),
            "Columns: the same names and types, in order.\n"
            "As sets: the same tuples.\n"
            "As bags: the same tuples, each as often.\n");
}

TEST_F(TeachingTest, TheTerminalsStatementsStoreAndLogNothing) {
  // Both sizes are taken after SetUp has stored its relations, so only a change made by the four
  // statements would show. Each must also print something, since a statement that was silently
  // skipped would leave the sizes unchanged too.
  std::size_t relations = engine_.relations().size();
  std::size_t lines = engine_.commands().size();
  for (const char* statement :
       {"EXPLAIN STEPS R * S ;", "LATEX R + S ;", "SQL R - S ;", "COMPARE R S ;"})
    EXPECT_FALSE(run(statement).empty()) << statement;
  EXPECT_EQ(engine_.relations().size(), relations);
  EXPECT_EQ(engine_.commands().size(), lines);
}

// The script of a save file, written by --sql.
std::string sqlScript(const std::string& text, int* error = nullptr) {
  ScratchDirectory scratch;
  std::string path = (scratch.path() / "file.txt").string();
  std::ofstream(path) << text;
  DBEngine engine;
  Session session(engine);
  int status = -1;
  std::string script = captureOutput([&] { status = writeSqlScript(path, session); });
  if (error) *error = status;
  return script;
}

// What SQL has no statement for, and what relsh refuses, is a comment saying why; a key that
// the tuples repeat is a comment too; after a fatal statement nothing more is run.
TEST(SqlScriptTest, SaysInCommentsWhatIsNotTranslatedAndWhy) {
  int error = -1;
  std::string script = sqlScript(
      "CREATE TABLE K ( a INTEGER ) PRIMARY KEY ( a ) ;\n"
      "INSERT INTO K VALUES FROM ( 1 ) ;\n"
      "INSERT INTO K VALUES FROM ( 1 ) ;\n"
      "CREATE TABLE U ( a INTEGER ) PRIMARY KEY ( a ) ;\n"
      "INSERT INTO U VALUES FROM ( 1 ) ;\n"
      "DELETE FROM K WHERE a = 1 ;\n"
      "INSERT INTO Zz VALUES FROM ( 1 ) ;\n"
      "K <- U ;\n"
      "X <- rename ( p , q ) K ;\n"
      "Y <- K ;\n",
      &error);
  ASSERT_EQ(error, 0);
  for (const char* expected : {
           "CREATE TABLE \"K\" (\"tuple order\" INTEGER NOT NULL, \"a\" TEXT NOT NULL /* "
           "INTEGER */ /* no key: relsh holds tuples that repeat it, the columns in places 1 "
           "*/);\n",
           "CREATE TABLE \"U\" (\"tuple order\" INTEGER NOT NULL, \"a\" TEXT NOT NULL /* "
           "INTEGER */, PRIMARY KEY (\"a\"));\n",
           "INSERT INTO \"K\" VALUES (2, '1');\n",
           "-- line 6: UPDATE and DELETE FROM change no data in relsh\n",
           "-- line 7: relsh refuses it (relsh itself says why)\n",
           "-- line 8: a relation of that name is stored already",
           "-- line 9: relsh refuses it (relsh itself says why)\n"
           "--   the replay stops at this statement: the lines after it are not run\n"
           "-- line 10: not run\n",
       })
    EXPECT_NE(script.find(expected), std::string::npos) << expected << "\nin\n" << script;
}

// A CLOSE that relsh refuses closes nothing: the table still takes the INSERTs after it, and
// its key is settled by all of them.
TEST(SqlScriptTest, ARefusedCloseLeavesTheTable) {
  std::string script = sqlScript(
      "CREATE TABLE C ( a INTEGER ) PRIMARY KEY ( a ) ;\n"
      "CLOSE C here;\n"
      "INSERT INTO C VALUES FROM ( 1 ) ;\n"
      "INSERT INTO C VALUES FROM ( 1 ) ;\n"
      "CLOSE C ;\n");
  for (const char* expected : {
           "\"a\" TEXT NOT NULL /* INTEGER */ /* no key: relsh holds tuples that repeat it",
           "-- line 2: relsh refuses it",
           "INSERT INTO \"C\" VALUES (1, '1');\nINSERT INTO \"C\" VALUES (2, '1');\n"
           "DROP TABLE IF EXISTS \"C\";\n",
       })
    EXPECT_NE(script.find(expected), std::string::npos) << expected << "\nin\n" << script;
}

// A command word before "<-" is dispatched as its statement, not as an assignment.
TEST(SqlScriptTest, ACommandWordIsNoTarget) {
  std::string script = sqlScript("CREATE TABLE R ( a INTEGER ) ;\nSHOW <- R ;\n");
  EXPECT_EQ(script.find("CREATE TABLE \"SHOW\""), std::string::npos) << script;
}

TEST(SqlScriptTest, AFileThatCannotBeReadWritesNothing) {
  ScratchDirectory scratch;
  DBEngine engine;
  Session session(engine);
  for (const auto& [path, error] :
       {std::pair{scratch.path() / "none.txt", ENOENT}, std::pair{scratch.path(), EISDIR}}) {
    int status = 0;
    EXPECT_EQ(captureOutput([&] { status = writeSqlScript(path.string(), session); }), "");
    EXPECT_EQ(status, error) << path;
  }
}

// The comments of an SQL script, as sqlite3 reads them ("--" to the end of the line, "/*" to
// "*/"); PostgreSQL nests "/*", so none may hold one, nor a carriage return, which ends "--"
// there.
std::vector<std::string> sqlComments(std::string_view script) {
  std::vector<std::string> comments;
  for (std::size_t i = 0; i < script.size();) {
    char c = script[i];
    if (c == '\'' || c == '"') {
      std::size_t end = script.find(c, i + 1);
      while (end + 1 < script.size() && script[end + 1] == c) end = script.find(c, end + 2);
      i = end == std::string_view::npos ? script.size() : end + 1;
    } else if (script.substr(i, 2) == "--" || script.substr(i, 2) == "/*") {
      std::size_t end = c == '-' ? script.find('\n', i) : script.find("*/", i + 2);
      end = std::min(end, script.size());
      comments.emplace_back(script.substr(i + 2, end - i - 2));
      i = end + 2;
    } else {
      ++i;
    }
  }
  return comments;
}

// A name or a value that could end a comment, or open one that PostgreSQL nests, is never in
// one: every place where the script says something of a statement. "Zq" marks the file's text.
TEST(SqlScriptTest, NoTextOfTheFileGoesIntoAComment) {
  std::string script = sqlScript(
      "CREATE TABLE Zq*/ ( Zq/* Zq*/(5) , k INTEGER ) PRIMARY KEY ( Zq/* ) ;\n"
      "INSERT INTO Zq*/ VALUES FROM ( \"Zq*/\" , 1 ) ;\n"
      "INSERT INTO Zq*/ VALUES FROM ( \"Zq*/\" , 2 ) ;\n"
      "DELETE FROM Zq*/ WHERE Zq/* = \"Zq*/\"\r;\n"
      "UPDATE Zq*/ SET Zq/* = \"Zq\" WHERE Zq/* = \"Zq\"\r;\n"
      "INSERT INTO Zq\r*/ VALUES FROM ( 1 ) ;\n"
      "Zq1 <- select ( Zqx == \"Zq\" || Zq/* Zq= \"Zq\" || k > Zq || Zq/* ) ( Zqs - Zq*/ ) ;\n"
      "Zq2 <- Zq*/ + ( Zq*/ * Zq*/ ) ;\n"
      "Zq3 <- Zq*/ Zq ;\n"
      "OPEN Zq*/ ;\n"
      "Zq*/ <- Zq*/ ;\n"
      "SAVE Zq*/ ;\n"
      "CLOSE Zq ;\n"
      "EXIT Zq ;\n"
      "Zq Zq ;\n");
  ASSERT_NE(script.find("CREATE TABLE \"Zq1\""), std::string::npos) << script;
  for (const std::string& comment : sqlComments(script)) {
    EXPECT_EQ(comment.find("Zq"), std::string::npos) << comment << "\nin\n" << script;
    EXPECT_EQ(comment.find("/*"), std::string::npos) << comment;
  }
  EXPECT_EQ(script.find('\r'), std::string::npos) << script;
}

}  // namespace

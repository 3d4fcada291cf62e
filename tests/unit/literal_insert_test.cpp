/*
 * Checks that an INSERT of literal values run straight from its text does what the tokenizer's
 * reading of that text does. One test sends each line through runLine in two engines, one of whose
 * sessions records notices, and compares output, stored values and log after every line. Both
 * engines keep what earlier lines stored, so the lines form a sequence and are not independent
 * cases. The other test calls literalInsert directly and checks which lines it takes and which
 * values it hands back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "engine/db_engine.h"
#include "parser/commands.h"
#include "parser/session.h"

namespace {

using Values = std::vector<std::string>;

// R ( Id INTEGER , Name VARCHAR(8) , City VARCHAR(8) ), stored twice under its name, and W and
// X of sixteen and seventeen INTEGER columns, as a piped run makes them.
void makeTables(DBEngine& engine, Session& session) {
  for (const char* line : {"CREATE TABLE R ( Id INTEGER , Name VARCHAR(8) , City VARCHAR(8) ) "
                           "PRIMARY KEY ( Id ) ;",
                           "CREATE TABLE R ( Id INTEGER , Name VARCHAR(8) , City VARCHAR(8) ) "
                           "PRIMARY KEY ( Id ) ;"})
    captureOutput([&] { runLine(session, line); });
  for (auto [name, columns] : {std::pair{"W", 16}, std::pair{"X", 17}}) {
    std::string wide = std::string("CREATE TABLE ") + name + " ( ";
    for (int c = 0; c < columns; ++c)
      wide.append("c").append(std::to_string(c)).append(" INTEGER , ");
    // Every column ends in a comma and a blank, and the last such pair gives way to the closing
    // text: for W, "c15 INTEGER , " becomes "c15 INTEGER ) PRIMARY KEY ( c0 ) ;".
    wide.replace(wide.size() - 2, 2, ") PRIMARY KEY ( c0 ) ;");
    captureOutput([&] { runLine(session, wide); });
  }
  // Two relations named R, then W and X, make four. The output of the CREATE lines is dropped, so
  // this count is what shows they were stored. A failed ASSERT returns from this function only;
  // the calling test goes on.
  ASSERT_EQ(engine.relations().size(), 4u);
}

// The values count up from 0, each with a comma after it, the last included: two values give "( 0
// , 1 , ) ;".
std::string wideInsert(const char* name, int values) {
  std::string line = std::string("INSERT INTO ") + name + " VALUES FROM (";
  for (int c = 0; c < values; ++c) line.append(" ").append(std::to_string(c)).append(" ,");
  return line + " ) ;";
}

// What a session did: its output, every stored relation's values and its log.
struct Effect {
  std::string output;
  // One entry for each column in the order of the visit, without relation names, so equality also
  // needs both engines to visit in the same order.
  std::vector<Values> columns;
  Values log;
  bool operator==(const Effect&) const = default;
};

// Only the output belongs to this line alone; the columns and the log are read whole, with all
// that earlier lines left there.
Effect effectOf(DBEngine& engine, Session& session, const std::string& line) {
  Effect effect;
  effect.output = captureOutput([&] { runLine(session, line); });
  engine.relations().forEach([&](const Relation& relation) {
    for (const Attribute& column : relation.attributes())
      effect.columns.push_back(column.getValues());
  });
  engine.commands().forEachLine([&](std::string_view logged) { effect.log.emplace_back(logged); });
  return effect;
}

// Lines read untokenized, or left to the tokenizer, and each line a mistake away from one.
const char* const kLines[] = {
    "INSERT INTO R VALUES FROM ( 1 , \"a\" , \"b\" ) ;",
    "INSERT INTO R VALUES FROM ( 2 \"a\" \"b\" ) ;",
    "INSERT INTO R VALUES FROM ( 3 , \"a\" , \"b\" , ) ;",
    "INSERT INTO R VALUES FROM ( -4 , \"\" , \"x y\" ) ;",
    "INSERT INTO R VALUES FROM ( 5 , \"a\tb\" , \"c\" ) ;",
    "INSERT INTO R VALUES FROM (  6 , \"a\" , \"b\" ) ;",
    "INSERT INTO R VALUES FROM ( 7 , \"a\" , \"b\" ) ; ",
    "INSERT INTO R VALUES FROM ( 8 , \"a\" , \"b\" ) ;\r",
    "INSERT INTO R VALUES FROM ( 9 , \"a\" ) ;",
    "INSERT INTO R VALUES FROM ( 10 , \"a\" , \"b\" , \"c\" ) ;",
    "INSERT INTO R VALUES FROM ( \"11\" , \"a\" , \"b\" ) ;",
    "INSERT INTO R VALUES FROM ( 12 , a , \"b\" ) ;",
    "INSERT INTO Q VALUES FROM ( 13 , \"a\" , \"b\" ) ;",
    "INSERT INTO R VALUES FROM ( 14 , \"a\"b\" , \"\"c\"\" ) ;",
    "INSERT INTO R VALUES FROM ( 15 , \"a\" , \"b\" ) extra ;",
    "INSERT INTO R VALUES FROM ( 99999999999 , \"a\" , \"b\" ) ;",
    "INSERT INTO R VALUES FROM ( 16 , \"a\" , \"b\" ) ; INSERT INTO R VALUES FROM ( 17 ) ;",
    "insert INTO R VALUES FROM ( 18 , \"a\" , \"b\" ) ;",
    "INSERT INTO R VALUES FROM ( 19 , \"a\" , \"b\" )",
    "INSERT INTO R VALUES FROM ( 20 , \"a\" , \"b\" );",
    "INSERT INTO R VALUES FROM ( 21 , \"\xC3\xA4\xE2\x82\xAC\" , \"b\" ) ;",
    "INSERT INTO R VALUES FROM ( 2a , \"a\" , \"b\" ) ;",
    "INSERT INTO R VALUES FROM (22 , \"a\" , \"b\" ) ;",
    "INSERT INTO R VALUES FROM ( 23 , \"a\" , \"b\" ) ;;",
    "INSERT INTO R VALUES ( 24 , \"a\" , \"b\" ) ;",
    "INSERT INTO R VALUES FROM RELATION R ;",
    "INSERT INTO R VALUES FROM ( 25 , \"a\" , \"b\" ) ; ;",
    "INSERT INTO R VALUES FROM ( 26 , \"a\" , \"b\" )  ;",
    "INSERT  INTO R VALUES FROM ( 27 , \"a\" , \"b\" ) ;",
    "INSERT INTO R VALUES FROM ( 28 , \"a\" , \"b\" , \"c\" , \"d\" , \"e\" , \"f\" ) ;",
};

// A line that the dispatch runs untokenized must do what the tokenizer's reading does: print,
// store and log the same, in a piped run. Where notices are recorded, every line is tokenized.
TEST(LiteralInsertTest, AnUntokenizedLineDoesWhatItsTokensDo) {
  DBEngine untokenized;
  DBEngine tokenized;
  Session fast(untokenized);
  Session read(tokenized);
  read.recordNotices();
  makeTables(untokenized, fast);
  makeTables(tokenized, read);
  std::vector<std::string> lines(std::begin(kLines), std::end(kLines));
  lines.push_back(wideInsert("W", 16));
  lines.push_back(wideInsert("X", 17));
  for (const std::string& line : lines) {
    Effect expected = effectOf(tokenized, read, line);
    read.notices().take();
    // The first difference ends the test, since the engines carry their state forward and later
    // lines would be compared on unequal contents.
    ASSERT_EQ(effectOf(untokenized, fast, line), expected) << line;
  }
}

struct Case {
  // Not owned: the long cases point into strings that must stay alive and unchanged until the loop
  // is over.
  const char* line;
  std::optional<Values> values;  // nothing: left to the tokenizer
};

// Which lines are read untokenized, and their values: those that the tokenizer's reading would
// take as they stand.
TEST(LiteralInsertTest, ReadsTheLinesALoadWritesAndNoOther) {
  DBEngine engine;
  Session session(engine);
  makeTables(engine, session);
  // A quoted value may itself hold a quote: "a"" followed by a blank gives a". Left-out commas, a
  // trailing comma and a blank after the semicolon are accepted; a tab there, or a blank inside a
  // quoted value, is not.
  const Case cases[] = {
      {"INSERT INTO R VALUES FROM ( 1 , \"a\" , \"b c\" ) ;", std::nullopt},
      {"INSERT INTO R VALUES FROM ( 1 , \"n1\" , \"c1\" ) ;", Values{"1", "n1", "c1"}},
      {"INSERT INTO R VALUES FROM ( -12 \"\" \"x\" ) ;", Values{"-12", "", "x"}},
      {"INSERT INTO R VALUES FROM ( 3 , \"a\"\" , \"b\" , ) ; ", Values{"3", "a\"", "b"}},
      {"INSERT INTO R VALUES FROM ( 3 , \"a\" , \"b\" ) ;\t", std::nullopt},
      {"INSERT INTO R VALUES FROM ( 3 , \"a\" , \"b\\ ) ;", std::nullopt},
      {"INSERT INTO R VALUES FROM ( + , \"a\" , \"b\" ) ;", std::nullopt},
      {"INSERT INTO R VALUES FROM ( - , \"a\" , \"b\" ) ;", std::nullopt},
      {"INSERT INTO R VALUES FROM ( 1 , \" , \"b\" ) ;", std::nullopt},
      {"INSERT INTO R VALUES FROM ( 1 , \"a\" , \"b\" ) ; x", std::nullopt},
      {"INSERT INTO R VALUES FROM ( 1 , \"a\" , \"b\" ) ", std::nullopt},
      {"INSERT INTO R VALUES FROM ( 1 , \"a\" , \"b\"", std::nullopt},
      {"INSERT INTO R", std::nullopt},
      {"", std::nullopt},
  };
  // Past the first 64 bytes: a value across their end, white space after it, a blank on it.
  const std::string across(70, 'a');
  const std::string longLine = "INSERT INTO R VALUES FROM ( 1 , \"" + across + "\" , \"b\" ) ;";
  const std::string tabbed = "INSERT INTO R VALUES FROM ( 1 , \"" + across + "\" , \"b\"\t) ;";
  const std::string onEdge = "INSERT INTO R VALUES FROM ( 1 , \"" + std::string(30, 'e') +
                             "\" , \"" + std::string(40, 'f') + "\" ) ;";
  // The text up to and including the first value's opening quote takes 33 bytes, the thirty e's
  // take indexes 33 to 62 and the closing quote 63, so the blank is the first byte past 64.
  // Changing the text before it shifts this.
  ASSERT_EQ(onEdge[64], ' ');
  const Case longCases[] = {
      {longLine.c_str(), Values{"1", across, "b"}},
      {tabbed.c_str(), std::nullopt},
      {onEdge.c_str(), Values{"1", std::string(30, 'e'), std::string(40, 'f')}}};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(longCases), std::end(longCases));
  for (const Case& c : all) {
    LiteralInsert insert;
    bool read = literalInsert(c.line, engine, insert);
    // Ending the test on a mismatch also guards the dereference of c.values below, which is
    // reached only when both sides hold values.
    ASSERT_EQ(read, c.values.has_value()) << c.line;
    if (!read) continue;
    EXPECT_EQ(insert.relation, "R") << c.line;
    Values values(insert.values.begin(), insert.values.begin() + insert.count);
    EXPECT_EQ(values, *c.values) << c.line;
  }
  LiteralInsert insert;
  // Sixteen values are taken and seventeen refused, though X has a column for each. The line is a
  // temporary gone after each statement, so only the answer is looked at here.
  EXPECT_TRUE(literalInsert(wideInsert("W", 16), engine, insert));
  EXPECT_FALSE(literalInsert(wideInsert("X", 17), engine, insert)) << "more values than it holds";
}

}  // namespace

/*
 * Calls the engine's relational operators directly on relations built in memory and checks the
 * name, columns, tuples and printed text of what comes back. The small tests spell out the
 * expected tuples, including their order and duplicates, because the operators work on lists of
 * tuples and not on pure sets. The tests on large inputs compute the expected answer separately,
 * from one text per tuple held in standard containers, and compare it with the engine's. The last
 * test overwrites the operands to show that a result does not depend on them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_set>

#include "base/failure.h"
#include "capture.h"
#include "engine/db_engine.h"
#include "relations.h"

namespace {

using Names = std::vector<std::string>;
using Tuples = std::vector<Tuple>;

// These texts are compared with the whole captured output, so an extra line, a missing newline or
// a second message also fails the test.
const char kUnionRefused[] =
    "Failure to union: the relations are not union-compatible.\nreturning the first relation.\n";
const char kDiffRefused[] =
    "Failure to diff: the relations are not union-compatible.\nreturning the first relation.\n";
const char kRenameCount[] = "FAILURE TO RENAME: number of attributes do not match.\n";

// What a column carries besides its values. The defaulted comparison lets whole lists of columns
// be checked in one expectation, in order.
struct Metadata {
  std::string name, type;
  bool key;
  std::int32_t length;
  bool operator==(const Metadata&) const = default;
};

std::vector<Metadata> metadataOf(const Relation& relation) {
  std::vector<Metadata> result;
  for (const Attribute& a : relation.getAttributes())
    result.push_back({a.getName(), a.getType(), a.isKey(), a.getLength()});
  return result;
}

// Columns that differ in everything but their names, so that a result shows whose columns it has.
Relation typedRelation(const std::string& name, const std::string& type, bool key, int length,
                       const Tuples& tuples) {
  // The flag marks A as the key when true and B when false, so two relations built with opposite
  // flags differ in both columns.
  Relation relation(name, {Attribute("A", type, key, length), Attribute("B", type, !key, length)});
  for (const Tuple& tuple : tuples) relation.insertTuple(tuple);
  return relation;
}

// GoogleTest makes a new fixture for each test, so changes to these tables do not carry over. The
// operands are handed to the operators as they are and need not be stored in the engine.
class OperatorTest : public testing::Test {
 protected:
  DBEngine engine;
  Relation food = foodTable();
  Relation moarFood = moarFoodTable();
};

// Selection.

TEST_F(OperatorTest, SelectionKeepsMatchingTuplesInOrderUnderTemp) {
  // "A" and "a " are near misses for "a": a comparison that ignored case or trimmed blanks would
  // keep them as well.
  Relation r = makeRelation(
      "R", {"K", "V"}, {{"a", "1"}, {"b", "2"}, {"a", "3"}, {"A", "4"}, {"a ", "5"}, {"a", "6"}});
  Relation result = engine.selection("K", "a", r);
  EXPECT_EQ(result.getTableName(), "TEMP");
  EXPECT_EQ(result.getAttributeNames(), (Names{"K", "V"}));
  EXPECT_EQ(tuplesOf(result), (Tuples{{"a", "1"}, {"a", "3"}, {"a", "6"}}));
  EXPECT_EQ(tuplesOf(engine.selection("V", "4", r)), (Tuples{{"A", "4"}}));
  EXPECT_EQ(tuplesOf(r).size(), 6u) << "the operand is not changed";
}

// Equality is of the whole text, byte for byte: no number is read, nothing is trimmed, a NUL
// byte is a byte like any other, and a prefix is not the value.
TEST_F(OperatorTest, SelectionComparesWholeValuesAsText) {
  // The length is given because a string made from the bare literal would end at the NUL. The
  // literal is in two pieces because "\02" in one piece would be read as a single octal escape.
  const std::string nul(
      "1\0"
      "2",
      3);
  // Both columns are called V, and the last tuple has "1" only in the right-hand one. Selecting
  // "1" must keep just the first tuple, since the leftmost column of that name decides.
  Relation r = makeRelation("R", {"V", "V"},
                            {{"1", "a"},
                             {"01", "b"},
                             {"+1", "c"},
                             {"1.0", "d"},
                             {" 1", "e"},
                             {"", "f"},
                             {"12", "g"},
                             {nul, "h"},
                             {"Piz", "i"},
                             {"Pizza", "1"}});
  struct Case {
    std::string value;
    Tuples kept;
  };
  const Case cases[] = {
      {"1", {{"1", "a"}}},  // the right-hand column of the name is not asked
      {"01", {{"01", "b"}}}, {"", {{"", "f"}}},       {nul, {{nul, "h"}}},
      {"Pizz", {}},          {"Piz", {{"Piz", "i"}}}, {"Pizza ", {}},
  };
  // The byte count is shown because a NUL or a trailing blank is hard to see in the printed value.
  for (const Case& c : cases)
    EXPECT_EQ(tuplesOf(engine.selection("V", c.value, r)), c.kept)
        << "value \"" << c.value << "\" of " << c.value.size() << " bytes";
}

TEST_F(OperatorTest, SelectionWithoutMatchesKeepsColumnsAndTheirTypes) {
  Relation result = engine.selection("Dinner", "steak", food);
  EXPECT_EQ(result.tupleCount(), 0u);
  EXPECT_EQ(metadataOf(result), metadataOf(food));
  // Looks at every column, since a cell left behind in one of them would make the columns uneven.
  for (const Attribute& column : result.getAttributes()) EXPECT_EQ(column.getSize(), 0);
}

TEST_F(OperatorTest, SelectionByAbsentAttributePrintsLookupMessageAndSelectsNothing) {
  // A placeholder to assign to inside the lambda, so that only the operator's own output is
  // captured and the result can still be examined afterwards.
  Relation result{""};
  // The message ends without a newline. An absent attribute is not fatal: the result keeps all the
  // columns and holds no tuples.
  EXPECT_EQ(captureOutput([&] { result = engine.selection("Brunch", "Pancakes", food); }),
            "Failure to return: the requested attribute does not exist.");
  EXPECT_EQ(result.getTableName(), "TEMP");
  EXPECT_EQ(result.getAttributeNames(), food.getAttributeNames());
  EXPECT_EQ(result.tupleCount(), 0u);
}

// Projection.

TEST_F(OperatorTest, ProjectionFollowsTheRequestedOrder) {
  // The columns come in the order asked for, not in that of the table, and the result is named
  // after its operand instead of TEMP.
  Relation result = engine.projection({"Lunch", "Breakfast"}, food);
  EXPECT_EQ(result.getTableName(), "Food Projection");
  EXPECT_EQ(result.getAttributeNames(), (Names{"Lunch", "Breakfast"}));
  EXPECT_EQ(tuplesOf(result), (Tuples{{"Turkey Sandwich", "Pancakes"},
                                      {"Caesar Salad", "Waffles"},
                                      {"Pizza", "Biscuits"}}));
  // Breakfast has moved to the second place and has kept its key flag and type, so these travel
  // with the column.
  EXPECT_TRUE(result[1].isKey());
  EXPECT_EQ(result[1].getType(), "VARCHAR(20)");
}

TEST_F(OperatorTest, ProjectionRepeatsAndSkipsNamesAsAsked) {
  struct Case {
    std::vector<std::string_view> request;
    Names columns;
  };
  // A occurs twice with different values, and the two tuples are equal, so one relation shows both
  // how repeated names are found and that duplicates are not removed.
  Relation r = makeRelation("R", {"A", "B", "A"}, {{"a1", "b", "a2"}, {"a1", "b", "a2"}});
  // Names that match no column are skipped, and case counts: asking for Z, B and a gives B alone.
  // A name asked for twice gives its column twice.
  const Case cases[] = {
      {{"B", "B"}, {"B", "B"}}, {{"A"}, {"A", "A"}},  // every column of the name, left to right
      {{"Z", "B", "a"}, {"B"}}, {{"Z", "b"}, {}},    {{}, {}},
  };
  for (const Case& c : cases) {
    Relation result{""};
    // Unlike selection, projection prints nothing about a name it does not find.
    EXPECT_EQ(captureOutput([&] { result = engine.projection(c.request, r); }), "");
    EXPECT_EQ(result.getTableName(), "R Projection");
    EXPECT_EQ(result.getAttributeNames(), c.columns);
    // When no requested name matches, no columns remain and the relation counts no tuples,
    // although the operand has two.
    EXPECT_EQ(result.tupleCount(), c.columns.empty() ? 0u : 2u) << "duplicate tuples stay";
  }
  // One requested name brings both columns called A, each with its own values.
  Relation twice = engine.projection({"A"}, r);
  EXPECT_EQ(tuplesOf(twice), (Tuples{{"a1", "a2"}, {"a1", "a2"}}));
}

// Renaming.

TEST_F(OperatorTest, RenameGivesTheIthColumnTheIthNameAndKeepsTheRelationName) {
  struct Case {
    Names before;
    std::vector<std::string_view> names;
    Names after;
  };
  // The swap and the rotation catch a rename done name by name: turning a into b first would leave
  // two columns called b, and the next step could no longer tell them apart. Duplicate names are
  // allowed before and after.
  const Case cases[] = {
      {{"A", "B", "C"}, {"X", "Y", "Z"}, {"X", "Y", "Z"}},
      {{"a", "b"}, {"b", "a"}, {"b", "a"}},
      {{"a", "b", "c"}, {"b", "c", "a"}, {"b", "c", "a"}},
      {{"A", "A"}, {"X", "Y"}, {"X", "Y"}},
      {{"A", "B"}, {"A", "A"}, {"A", "A"}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Attribute> columns;
    // Each column holds its own position as its only cell, and only the first is a key, so a
    // column that moved or lost its flag shows up in the checks below.
    for (std::size_t i = 0; i < c.before.size(); ++i) {
      columns.emplace_back(c.before[i], "INTEGER", i == 0, 3);
      columns.back().addCell(std::to_string(i));
    }
    Relation r("R", columns);
    Relation result{""};
    EXPECT_EQ(captureOutput([&] { result = engine.rename(c.names, r); }), "");
    EXPECT_EQ(result.getAttributeNames(), c.after);
    EXPECT_EQ(result.getTableName(), "R");
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(result[i][0], std::to_string(i)) << "column " << i << " kept its values";
      EXPECT_EQ(result[i].isKey(), i == 0);
    }
  }
}

TEST_F(OperatorTest, RenameWithWrongCountIsFatalAndPrintsNothingItself) {
  // Too few, too many and no names at all, for a table of three columns.
  for (std::vector<std::string_view> names :
       {std::vector<std::string_view>{"X", "Y"}, std::vector<std::string_view>{"W", "X", "Y", "Z"},
        std::vector<std::string_view>{}}) {
    std::string message;
    std::string printed = captureOutput([&] {
      // Caught inside the captured call, so that both the message and anything printed before the
      // throw can be examined.
      try {
        engine.rename(names, food);
      } catch (const FatalError& fatal) {
        message = fatal.message();
      }
    });
    EXPECT_EQ(message, kRenameCount) << names.size() << " names";
    EXPECT_EQ(printed, "") << "the prompt loop prints the message";
  }
  // The operand must still have its old names after the three failed attempts.
  EXPECT_EQ(food.getAttributeNames(), (Names{"Breakfast", "Lunch", "Dinner"}));
}

// Union.

TEST_F(OperatorTest, UnionWithItselfIsTheRelationUnderTemp) {
  Relation result = engine.setUnion(food, food);
  EXPECT_EQ(result.getTableName(), "TEMP");
  EXPECT_EQ(tuplesOf(result), tuplesOf(food));
  EXPECT_EQ(metadataOf(result), metadataOf(food));
}

TEST_F(OperatorTest, UnionKeepsFirstInOrderAndAppendsEachNewTupleOnce) {
  // The first operand keeps its own duplicate of ( 1 , x ). From the second, ( 4 , w ) and ( 5 , v
  // ) are added once each though both occur twice, ( 2 , y ) is already there, and ( 1 , X ) is
  // new because case counts: four tuples plus three.
  Relation first = makeRelation("F", {"A", "B"}, {{"1", "x"}, {"2", "y"}, {"1", "x"}, {"3", "z"}});
  Relation second = makeRelation(
      "S", {"A", "B"}, {{"4", "w"}, {"2", "y"}, {"5", "v"}, {"4", "w"}, {"1", "X"}, {"5", "v"}});
  Relation result{""};
  EXPECT_EQ(captureOutput([&] { result = engine.setUnion(first, second); }), "");
  EXPECT_EQ(result.getTableName(), "TEMP");
  EXPECT_EQ(
      tuplesOf(result),
      (Tuples{{"1", "x"}, {"2", "y"}, {"1", "x"}, {"3", "z"}, {"4", "w"}, {"5", "v"}, {"1", "X"}}));
}

TEST_F(OperatorTest, UnionAndDifferenceCompareValuesNotTheirConcatenation) {
  // Joined without a separator, ( ab , c ) and ( a , bc ) both read abc, and three others all read
  // xy. Nothing is really shared, so the union has six tuples and the difference removes none.
  Relation first = makeRelation("F", {"A", "B"}, {{"ab", "c"}, {"", "xy"}, {"p", "q"}});
  Relation second = makeRelation("S", {"A", "B"}, {{"a", "bc"}, {"xy", ""}, {"x", "y"}});
  EXPECT_EQ(tuplesOf(engine.setUnion(first, second)),
            (Tuples{{"ab", "c"}, {"", "xy"}, {"p", "q"}, {"a", "bc"}, {"xy", ""}, {"x", "y"}}));
  EXPECT_EQ(tuplesOf(engine.setDiff(first, second)), tuplesOf(first));
}

TEST_F(OperatorTest, UnionAcceptsEqualNamesWhateverTheTypesAndKeepsTheFirstsColumns) {
  // The names agree while type, key flags and length differ. Only the names decide whether the
  // operands fit together, and ( 1 , 2 ) is still recognised as the same tuple.
  Relation first = typedRelation("F", "INTEGER", true, 4, {{"1", "2"}});
  Relation second = typedRelation("S", "VARCHAR", false, 30, {{"3", "4"}, {"1", "2"}});
  Relation result = engine.setUnion(first, second);
  EXPECT_EQ(tuplesOf(result), (Tuples{{"1", "2"}, {"3", "4"}}));
  EXPECT_EQ(metadataOf(result), metadataOf(first));
  // The operands are swapped here, so the columns must now be those of the other relation.
  EXPECT_EQ(metadataOf(engine.setDiff(second, first)), metadataOf(second));
}

TEST_F(OperatorTest, UnionOfEmptyRelationsAndWithNoTuplesOnOneSide) {
  Relation none = makeRelation("N", {"A", "B"});
  Relation some = makeRelation("S", {"A", "B"}, {{"1", "1"}, {"1", "1"}, {"2", "2"}});
  // Duplicates are treated by side: the two copies of ( 1 , 1 ) become one when they come from the
  // second operand, and both stay when they come from the first.
  EXPECT_EQ(tuplesOf(engine.setUnion(none, some)), (Tuples{{"1", "1"}, {"2", "2"}}));
  EXPECT_EQ(tuplesOf(engine.setUnion(some, none)), tuplesOf(some));
  EXPECT_EQ(engine.setUnion(none, none).tupleCount(), 0u);
  // Two relations without columns have equal, empty lists of names and so are compatible. A
  // refusal would have returned the first one under its name X.
  EXPECT_EQ(engine.setUnion(Relation("X"), Relation("Y")).getTableName(), "TEMP");
}

// Union and difference refuse relations whose ordered column names differ.
TEST_F(OperatorTest, IncompatibleRelationsGiveTheMessageAndTheFirstUnchanged) {
  const Relation first = makeRelation("First", {"A", "B"}, {{"1", "2"}, {"1", "2"}});
  // In turn: the names in another order, one too few, one too many, a name differing only in case,
  // and no columns at all.
  const Relation others[] = {
      makeRelation("S", {"B", "A"}, {{"3", "4"}}),
      makeRelation("S", {"A"}, {{"3"}}),
      makeRelation("S", {"A", "B", "C"}, {{"1", "2", "3"}}),
      makeRelation("S", {"a", "B"}, {{"1", "2"}}),
      Relation("S"),
  };
  for (const Relation& second : others) {
    Relation unionResult{""};
    EXPECT_EQ(captureOutput([&] { unionResult = engine.setUnion(first, second); }), kUnionRefused);
    Relation diffResult{""};
    EXPECT_EQ(captureOutput([&] { diffResult = engine.setDiff(first, second); }), kDiffRefused);
    for (const Relation* result : {&unionResult, &diffResult}) {
      // A refused operation keeps the name First, which tells it apart from a result named TEMP,
      // and keeps the duplicate tuple too.
      EXPECT_EQ(result->getTableName(), "First");
      EXPECT_EQ(result->getAttributeNames(), (Names{"A", "B"}));
      EXPECT_EQ(tuplesOf(*result), tuplesOf(first));
    }
  }
}

// Difference.

TEST_F(OperatorTest, DifferenceWithItselfLeavesColumnsWithoutTuples) {
  Relation result = engine.setDiff(food, food);
  EXPECT_EQ(result.getTableName(), "TEMP");
  EXPECT_EQ(metadataOf(result), metadataOf(food));
  EXPECT_EQ(result.tupleCount(), 0u);
  for (const Attribute& column : result.getAttributes()) EXPECT_EQ(column.getSize(), 0);
}

TEST_F(OperatorTest, DifferenceRemovesEveryCopyAndKeepsTheRestInOrder) {
  // One ( 1 , x ) or ( 4 , w ) in the second operand removes both copies from the first. ( 4 , W )
  // and ( 9 , 9 ) match nothing, so four of the eight tuples are left, duplicates included.
  Relation first = makeRelation("F", {"A", "B"},
                                {{"1", "x"},
                                 {"2", "y"},
                                 {"1", "x"},
                                 {"3", "z"},
                                 {"2", "y"},
                                 {"4", "w"},
                                 {"4", "w"},
                                 {"3", "z"}});
  Relation second = makeRelation("S", {"A", "B"}, {{"1", "x"}, {"9", "9"}, {"4", "W"}, {"4", "w"}});
  Relation result{""};
  EXPECT_EQ(captureOutput([&] { result = engine.setDiff(first, second); }), "");
  EXPECT_EQ(result.getTableName(), "TEMP");
  EXPECT_EQ(tuplesOf(result), (Tuples{{"2", "y"}, {"3", "z"}, {"2", "y"}, {"3", "z"}}));
  for (const Attribute& column : result.getAttributes()) EXPECT_EQ(column.getSize(), 4);
}

TEST_F(OperatorTest, DifferenceWithNoTuplesOnEitherSide) {
  Relation none = makeRelation("N", {"A", "B"});
  Relation some = makeRelation("S", {"A", "B"}, {{"1", "1"}, {"1", "1"}});
  // With nothing to remove the duplicates stay, and the result is still called TEMP, not S.
  Relation result = engine.setDiff(some, none);
  EXPECT_EQ(result.getTableName(), "TEMP");
  EXPECT_EQ(tuplesOf(result), tuplesOf(some));
  EXPECT_EQ(engine.setDiff(none, some).tupleCount(), 0u);
}

// Union and difference on inputs large enough that a pairwise comparison would take minutes.
class LargeSetOperationTest : public OperatorTest {
 protected:
  // Values from a small range, so that both relations hold many duplicates and share many
  // tuples; the lengths vary so that values of different columns could run into each other.
  static Relation generate(const std::string& name, std::size_t tuples, std::uint64_t seed) {
    // A fixed seed gives the same relation on every run. Drawing 200000 times from 150000 possible
    // keys must repeat some of them. The first two columns determine the key: 100 gives 2 and 14,
    // since 14 * 7 + 2 is 100, so two tuples are equal exactly when their keys are.
    Relation relation = makeRelation(name, {"A", "B", "C"});
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < tuples; ++i) {
      // A linear congruential step; the unsigned product wraps by definition. The shift drops the
      // low bits, which repeat with short periods in a generator of this kind.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      std::uint64_t key = (state >> 33) % 150000;
      relation.insertTuple({std::to_string(key % 7), std::to_string(key / 7),
                            numbered("c", static_cast<long long>(key % 3))});
    }
    return relation;
  }

  // One text per tuple; the generated values hold no unit separator.
  static std::vector<std::string> keysOf(const Relation& relation) {
    std::vector<std::string> keys;
    keys.reserve(relation.tupleCount());
    for (std::size_t i = 0; i < relation.tupleCount(); ++i) {
      std::string key;
      // The separator follows every value, so ( ab , c ) and ( a , bc ) give different texts, and
      // comparing texts is the same as comparing tuples.
      for (const Attribute& column : relation.attributes()) (key += column.cell(i)) += '\x1f';
      keys.push_back(std::move(key));
    }
    return keys;
  }

  // Built again for each test of this class. The different seeds make the two relations overlap
  // without being equal.
  Relation first = generate("First", 200000, 1);
  Relation second = generate("Second", 200000, 2);
};

TEST_F(LargeSetOperationTest, UnionKeepsFirstWholeThenSecondsNewTuplesOnce) {
  // Starts from all of the first relation, with its duplicates, since a union leaves that part as
  // it is.
  std::vector<std::string> expected = keysOf(first);
  std::unordered_set<std::string> seen(expected.begin(), expected.end());
  // The insertion succeeds only for a text not yet seen in either relation, so a later copy within
  // the second is skipped too. The set takes a copy, which leaves the key free to be moved.
  for (std::string& key : keysOf(second))
    if (seen.insert(key).second) expected.push_back(std::move(key));
  ASSERT_LT(expected.size(), 400000u) << "the inputs should share tuples";

  Relation result = engine.setUnion(first, second);
  EXPECT_EQ(result.getTableName(), "TEMP");
  // A plain truth check, because EXPECT_EQ would try to describe the difference between two lists
  // of hundreds of thousands of texts.
  EXPECT_TRUE(keysOf(result) == expected) << "the union differs in content or order";
}

TEST_F(LargeSetOperationTest, DifferenceKeepsFirstsTuplesAbsentFromSecondInOrder) {
  std::vector<std::string> secondKeys = keysOf(second);
  std::unordered_set<std::string> removed(secondKeys.begin(), secondKeys.end());
  std::vector<std::string> expected;
  // Filtering the first relation's list in place of subtracting sets keeps its order and the
  // duplicates that survive.
  for (std::string& key : keysOf(first))
    if (!removed.count(key)) expected.push_back(std::move(key));
  // Together these two checks make sure that some tuples stay and some go; otherwise the
  // comparison below would prove little.
  ASSERT_GT(expected.size(), 0u);
  ASSERT_LT(expected.size(), first.tupleCount());

  Relation result = engine.setDiff(first, second);
  EXPECT_EQ(result.getTableName(), "TEMP");
  EXPECT_TRUE(keysOf(result) == expected) << "the difference differs in content or order";
}

// COMPARE's verdict against counts of each tuple's text: both have duplicates, each lacks some of
// the other's, and the lists hold the first tuples by text.
TEST_F(LargeSetOperationTest, ComparisonCountsEachTupleAsOftenAsEachSideHoldsIt) {
  // An ordered map, so the loop below visits the tuples by text and the first 20 it meets are the
  // ones the engine should list. The pair counts the copies in the first and in the second
  // relation.
  std::map<std::string, std::pair<std::size_t, std::size_t>> counts;
  for (const std::string& key : keysOf(first)) ++counts[key].first;
  for (const std::string& key : keysOf(second)) ++counts[key].second;
  std::size_t firstMore = 0, secondMore = 0, firstExtra = 0;
  std::vector<std::string> firstListed, secondListed;
  for (const auto& [key, n] : counts) {
    // The counter goes up for every tuple with a surplus, while only the first 20 are listed. A
    // tuple held three times by the first and once by the second adds 1 to firstMore and 2 to
    // firstExtra.
    if (n.first > n.second && firstMore++ < 20) firstListed.push_back(key);
    if (n.second > n.first && secondMore++ < 20) secondListed.push_back(key);
    if (n.first > n.second) firstExtra += n.first - n.second;
  }
  // Each listed entry refers to a relation and an index in it, so that relation must still exist
  // when this runs. Wrapping the tuple in a relation of its own lets keysOf produce the same form
  // of text as in the map.
  auto keys = [](const Excess& excess) {
    std::vector<std::string> listed;
    for (const Excess::Tuple& tuple : excess.listed)
      listed.push_back(keysOf(
          makeRelation("", {"A", "B", "C"},
                       {tuple.relation->getTuple(static_cast<std::int32_t>(tuple.index))}))[0]);
    return listed;
  };
  // The 20 is the length of the lists and must match the limit used in the loop above; the
  // distinct and tuples counts go beyond it.
  TupleComparison verdict = engine.compareTuples(first, second, 20);
  EXPECT_FALSE(verdict.sameSet);
  EXPECT_EQ(verdict.firstHas.distinct, firstMore);
  EXPECT_EQ(verdict.secondHas.distinct, secondMore);
  EXPECT_EQ(verdict.firstHas.tuples, firstExtra);
  EXPECT_EQ(keys(verdict.firstHas), firstListed);
  EXPECT_EQ(keys(verdict.secondHas), secondListed);
  // Against itself, and against each of its tuples once: the same set, not the same bag.
  EXPECT_TRUE(engine.compareTuples(first, first, 20).sameBag());
  // A union with an empty first operand adds each tuple of the second once, which removes the
  // duplicates.
  Relation once = engine.setUnion(makeRelation("Once", {"A", "B", "C"}), first);
  TupleComparison deduplicated = engine.compareTuples(first, once, 20);
  EXPECT_TRUE(deduplicated.sameSet);
  EXPECT_EQ(deduplicated.secondHas.distinct, 0u);
  std::size_t distinctFirst = 0;
  // The map also has tuples found only in the second relation, with a first count of 0, so its
  // size would be too large here.
  for (const auto& [key, n] : counts) distinctFirst += n.first > 0;
  // What the original has beyond the deduplicated relation is each copy after the first: all its
  // tuples less the distinct ones.
  EXPECT_EQ(deduplicated.firstHas.tuples, first.tupleCount() - distinctFirst);
}

// Cross product.

TEST_F(OperatorTest, CrossProductPairsEachLeftTupleWithEveryRightTupleInOrder) {
  Relation result{""};
  EXPECT_EQ(captureOutput([&] { result = engine.crossProduct(food, moarFood); }), "");
  EXPECT_EQ(result.getTableName(), "TEMP");
  EXPECT_EQ(result.getAttributeNames(),
            (Names{"Breakfast", "Lunch", "Dinner", "Dessert", "MidnightSnack"}));
  EXPECT_EQ(tuplesOf(result),
            (Tuples{{"Pancakes", "Turkey Sandwich", "Steak", "IceCreamSundae", "HummusandCarrots"},
                    {"Pancakes", "Turkey Sandwich", "Steak", "ChocolateBar", "PotatoChips"},
                    {"Waffles", "Caesar Salad", "Shrimp", "IceCreamSundae", "HummusandCarrots"},
                    {"Waffles", "Caesar Salad", "Shrimp", "ChocolateBar", "PotatoChips"},
                    {"Biscuits", "Pizza", "Ribs", "IceCreamSundae", "HummusandCarrots"},
                    {"Biscuits", "Pizza", "Ribs", "ChocolateBar", "PotatoChips"}}));
  // The product has the left columns followed by the right ones, each with its type, key flag and
  // length unchanged.
  std::vector<Metadata> expected = metadataOf(food);
  for (const Metadata& m : metadataOf(moarFood)) expected.push_back(m);
  EXPECT_EQ(metadataOf(result), expected);
}

TEST_F(OperatorTest, CrossProductOfTheStartingTablesDisplaysAsAtStartUp) {
  Relation result = engine.crossProduct(food, moarFood);
  std::string expected = "--------------------------\nTEMP\n";
  // Appends one column's block: a rule, the name, the type, an empty line, the values one per line
  // and a closing rule. The display goes column by column, so the pairing of tuples shows only in
  // the order of the values.
  auto column = [&](const char* name, std::initializer_list<const char*> values) {
    expected += std::string("-------------\n") + name + "\nVARCHAR(20)\n\n";
    for (const char* value : values) expected += std::string(value) + "\n";
    expected += "-------------\n";
  };
  // Values of the left table repeat next to each other, while those of the right table alternate,
  // because the right tuple changes fastest.
  column("Breakfast", {"Pancakes", "Pancakes", "Waffles", "Waffles", "Biscuits", "Biscuits"});
  column("Lunch",
         {"Turkey Sandwich", "Turkey Sandwich", "Caesar Salad", "Caesar Salad", "Pizza", "Pizza"});
  column("Dinner", {"Steak", "Steak", "Shrimp", "Shrimp", "Ribs", "Ribs"});
  column("Dessert", {"IceCreamSundae", "ChocolateBar", "IceCreamSundae", "ChocolateBar",
                     "IceCreamSundae", "ChocolateBar"});
  column("MidnightSnack", {"HummusandCarrots", "PotatoChips", "HummusandCarrots", "PotatoChips",
                           "HummusandCarrots", "PotatoChips"});
  expected += "--------------------------\n";
  EXPECT_EQ(captureOutput([&] { result.display(); }), expected);
}

TEST_F(OperatorTest, CrossProductWithAnOperandWithoutTuplesHasAllColumnsAndNoTuples) {
  // Shares the name Breakfast with the food table, to show that a product neither merges nor
  // refuses equal names.
  Relation empty = makeRelation("E", {"Breakfast", "X"});
  // Pointers let both orders be tried without copying the relations.
  for (auto [left, right] : {std::pair{&food, &empty}, std::pair{&empty, &food}}) {
    Relation result = engine.crossProduct(*left, *right);
    Names names = left->getAttributeNames();
    for (const std::string& n : right->getAttributeNames()) names.push_back(n);
    EXPECT_EQ(result.getAttributeNames(), names) << "a name in both operands occurs twice";
    EXPECT_EQ(result.tupleCount(), 0u);
    for (const Attribute& column : result.getAttributes()) EXPECT_EQ(column.getSize(), 0);
  }
}

TEST_F(OperatorTest, CrossProductPlacesPairKLAtKTimesN2PlusL) {
  Relation left = makeRelation("L", {"I"});
  Relation right = makeRelation("R", {"J", "J"});
  // Seven left and five right tuples, so a mix-up of the two sizes in the index shows. The pair k
  // = 2, l = 3 belongs at 2 * 5 + 3 = 13.
  for (int k = 0; k < 7; ++k) left.insertTuple({std::to_string(k)});
  for (int l = 0; l < 5; ++l) right.insertTuple({std::to_string(l), numbered("j", l)});
  Relation result = engine.crossProduct(left, right);
  ASSERT_EQ(result.tupleCount(), 35u);
  for (int k = 0; k < 7; ++k)
    for (int l = 0; l < 5; ++l)
      EXPECT_EQ(result.getTuple(k * 5 + l),
                (Tuple{std::to_string(k), std::to_string(l), numbered("j", l)}));
}

// A result owns its values: overwriting the operands' values in place afterwards, byte for byte
// at the same places, shows through any result that still reads them.
TEST_F(OperatorTest, ResultsKeepTheirValuesWhenTheOperandsAreOverwritten) {
  // One signature for all operators; those that take a single relation ignore the second argument.
  struct Case {
    const char* what;
    std::function<Relation(const Relation&, const Relation&)> apply;
  };
  const Case cases[] = {
      {"selection",
       [&](const Relation& l, const Relation&) { return engine.selection("A", "1", l); }},
      {"projection",
       [&](const Relation& l, const Relation&) { return engine.projection({"B"}, l); }},
      {"rename",
       [&](const Relation& l, const Relation&) {
         return engine.rename({"X", "Y"}, l);
       }},
      {"union", [&](const Relation& l, const Relation& r) { return engine.setUnion(l, r); }},
      {"difference", [&](const Relation& l, const Relation& r) { return engine.setDiff(l, r); }},
      {"cross product",
       [&](const Relation& l, const Relation& r) { return engine.crossProduct(l, r); }},
  };
  for (const Case& c : cases) {
    // Made afresh for each operator, because the loop below destroys the values of both operands.
    Relation left = makeRelation("L", {"A", "B"}, {{"1", "bb"}, {"2", "cc"}, {"1", "dd"}});
    Relation right = makeRelation("R", {"A", "B"}, {{"2", "cc"}, {"3", "ee"}});
    Relation result = c.apply(left, right);
    // Taken before the operands change, as the reference for the comparison at the end.
    const Tuples expected = tuplesOf(result);
    // A result without tuples would pass whatever happened to the operands.
    ASSERT_FALSE(expected.empty()) << c.what;
    for (Relation* operand : {&left, &right})
      for (std::size_t column = 0; column < 2; ++column) {
        Attribute& values = operand->attribute(column);
        // The old values are copied out first, since clearing the column would lose the lengths
        // needed to write the new ones.
        std::vector<std::string> old = values.getValues();
        values.clearAllValues();
        // Same number of values, same lengths, other bytes: bb becomes ##. A result still reading
        // the operand's storage would then show # where its own values should be.
        for (const std::string& value : old) values.addCell(std::string(value.size(), '#'));
      }
    EXPECT_EQ(tuplesOf(result), expected) << c.what;
  }
}

}  // namespace

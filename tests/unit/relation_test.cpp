/*
 * Exercises Relation, which keeps its data by column, through the operations that treat it as a
 * list of tuples: inserting, removing, looking up, renaming and copying. Most cases change or try
 * to change a relation inside captureOutput(), then compare both the printed text and the
 * remaining contents. Refused operations report by printing, so an empty capture stands for
 * success, and a refusal must also leave the contents as they were.
 */
#include "table/relation.h"

#include <gtest/gtest.h>

#include "capture.h"
#include "relations.h"

namespace {

using Names = std::vector<std::string>;
using Tuples = std::vector<Tuple>;

// Compared byte for byte: the out of bounds message ends in a newline, the other three do not.
const char kSizesMessage[] = "Failure to insert: the sizes do not match.";
const char kAttributesMessage[] = "Failure to insert: the attributes do not match.";
const char kOutOfBounds[] = "Failure to delete: the requested index is out of bounds.\n";
const char kNoAttribute[] = "Failure to return: the requested attribute does not exist.";

// Three columns, three tuples: the values differ in length so that a misplaced value shows.
class RelationTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so changes made in one do not reach the next.
  Relation relation = makeRelation("R", {"A", "B", "C"},
                                   {{"a0", "b", "c000"}, {"", "b1b1", "c1"}, {"a2a2a2", "b2", ""}});
  // Must stay declared after relation, since members are initialised in declaration order and this
  // one reads the other. It holds copied tuples, so it keeps the starting contents while relation
  // changes.
  const Tuples original = tuplesOf(relation);
};

// Each column prints its own rule above and below, hence two short rules in a row between A and B.
// The size 8 given to B appears as VARCHAR(8), while A, made without a size, shows the bare type.
TEST(RelationDisplayTest, PrintsNameThenEachColumnBetweenLongRules) {
  Attribute a("A", "INTEGER", false);
  a.addCell("1");
  a.addCell("2");
  Attribute b("B", "VARCHAR", false, 8);
  b.addCell("x");
  b.addCell("y");
  Relation relation("R", {a, b});
  EXPECT_EQ(captureOutput([&] { relation.display(); }),
            "--------------------------\n"
            "R\n"
            "-------------\n"
            "A\n"
            "INTEGER\n"
            "\n"
            "1\n"
            "2\n"
            "-------------\n"
            "-------------\n"
            "B\n"
            "VARCHAR(8)\n"
            "\n"
            "x\n"
            "y\n"
            "-------------\n"
            "--------------------------\n");
}

TEST(RelationDisplayTest, RelationWithoutColumnsIsThreeLinesAndHasNoTuples) {
  Relation empty("Nothing");
  EXPECT_EQ(captureOutput([&] { empty.display(); }),
            "--------------------------\nNothing\n--------------------------\n");
  // getSize() counts columns and tupleCount() counts tuples; the two have different integer types,
  // hence 0 and 0u.
  EXPECT_EQ(empty.getSize(), 0);
  EXPECT_EQ(empty.tupleCount(), 0u);
}

TEST_F(RelationTest, GetTupleReadsOneValueOfEveryColumn) {
  EXPECT_EQ(relation.getSize(), 3);
  EXPECT_EQ(relation.tupleCount(), 3u);
  EXPECT_EQ(relation.getTuple(1), (Tuple{"", "b1b1", "c1"}));
  EXPECT_EQ(relation.getAttributeNames(), (Names{"A", "B", "C"}));
}

TEST_F(RelationTest, InsertTupleAppendsOneValueToEachColumn) {
  std::string printed = captureOutput([&] { relation.insertTuple({"a3", "b3", "c3"}); });
  EXPECT_EQ(printed, "");
  Tuples expected = original;
  expected.push_back({"a3", "b3", "c3"});
  EXPECT_EQ(tuplesOf(relation), expected);
}

TEST_F(RelationTest, InsertTupleOfWrongSizeChangesNothing) {
  for (const Tuple& tuple : {Tuple{"a", "b"}, Tuple{"a", "b", "c", "d"}, Tuple{}}) {
    std::string printed = captureOutput([&] { relation.insertTuple(tuple); });
    EXPECT_EQ(printed, kSizesMessage) << tuple.size() << " values";
    // Column lengths are checked apart from the tuples: tuplesOf() stops at tupleCount(), so a
    // stray value added to a single column could escape it.
    for (const Attribute& column : relation.getAttributes()) EXPECT_EQ(column.getSize(), 3);
    EXPECT_EQ(tuplesOf(relation), original);
  }
}

TEST_F(RelationTest, RemoveTupleTakesTheValueOutOfEveryColumn) {
  for (int index = 0; index < 3; ++index) {
    // A fresh copy each round, so that index always refers to the three original tuples.
    Relation copy = relation;
    EXPECT_EQ(captureOutput([&] { copy.removeTuple(index); }), "");
    Tuples expected = original;
    expected.erase(expected.begin() + index);
    EXPECT_EQ(tuplesOf(copy), expected) << "removing tuple " << index;
  }
}

TEST_F(RelationTest, RemoveTupleOutOfBoundsPrintsMessageAndChangesNothing) {
  // Valid indices are 0 to 2, so 3 is the first one past the end.
  for (int index : {-1, 3, 4, 1000}) {
    EXPECT_EQ(captureOutput([&] { relation.removeTuple(index); }), kOutOfBounds)
        << "index " << index;
    EXPECT_EQ(tuplesOf(relation), original);
  }
}

// With six tuples over five columns, index 5 names a real tuple but no column. A bound taken from
// getSize() instead of tupleCount() would refuse it; the fixture, three by three, cannot tell the
// two apart.
TEST(RelationRemoveTest, RemoveTupleReachesIndicesBeyondTheColumnCount) {
  Relation wide = makeRelation("W", {"A", "B", "C", "D", "E"});
  for (int i = 0; i < 6; ++i) {
    std::string v = std::to_string(i);
    wide.insertTuple({v, v, v, v, v});
  }
  EXPECT_EQ(captureOutput([&] { wide.removeTuple(5); }), "");
  EXPECT_EQ(wide.tupleCount(), 5u);
  EXPECT_EQ(wide.getTuple(4), (Tuple{"4", "4", "4", "4", "4"}));
  for (const Attribute& column : wide.getAttributes()) EXPECT_EQ(column.getSize(), 5);
}

// The first argument is the column and the second the position in it: (1, 0) takes "b" out of B.
// The columns are then 3, 2 and 3 long and no longer line up as tuples, so they are compared one
// by one.
TEST_F(RelationTest, RemoveFromTupleChangesOnlyThatColumn) {
  EXPECT_EQ(captureOutput([&] { relation.removeFromTuple(1, 0); }), "");
  std::vector<Attribute> columns = relation.getAttributes();
  EXPECT_EQ(columns[0].getValues(), (Names{"a0", "", "a2a2a2"}));
  EXPECT_EQ(columns[1].getValues(), (Names{"b1b1", "b2"}));
  EXPECT_EQ(columns[2].getValues(), (Names{"c000", "c1", ""}));
}

TEST_F(RelationTest, RemoveFromTupleWithColumnOutOfBoundsChangesNothing) {
  for (int column : {-1, 3}) {
    EXPECT_EQ(captureOutput([&] { relation.removeFromTuple(column, 0); }), kOutOfBounds)
        << "column " << column;
    EXPECT_EQ(tuplesOf(relation), original);
  }
}

TEST_F(RelationTest, GetAttributeByNameGivesTheColumnInPlace) {
  Attribute* column = relation.getAttributeByName("B");
  ASSERT_NE(column, nullptr);
  // Writing through the pointer must reach the relation itself: B grows to four values while A and
  // C keep three.
  column->addCell("b3");
  column->setName("Bee");
  EXPECT_EQ(relation.getAttributeNames(), (Names{"A", "Bee", "C"}));
  EXPECT_EQ(relation.getAttributes()[1].getSize(), 4);
}

TEST_F(RelationTest, GetAttributeByNameOfAbsentColumnPrintsMessageAndYieldsNothing) {
  // Names match exactly: another case, an empty name or a trailing space finds nothing.
  for (const char* name : {"D", "a", "", "A "}) {
    // Starts out non-null, so that the null seen below must come from the lookup.
    Attribute* found = &relation.attribute(0);
    EXPECT_EQ(captureOutput([&] { found = relation.getAttributeByName(name); }), kNoAttribute)
        << "name \"" << name << "\"";
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(relation.isAttribute(name));
  }
}

// The accessors named after the model give copies, which keep what they showed when the
// relation changes after them; attributes() gives the columns in place and follows the change.
TEST_F(RelationTest, CopiesKeepWhatTheyShowedAndColumnsInPlaceFollowChanges) {
  // A const reference bound to a returned temporary keeps it alive to the end of the scope, so the
  // copies can still be read after the changes.
  const auto& columns = relation.getAttributes();
  const auto& third = relation[2];
  const auto& names = relation.getAttributeNames();
  const auto& tuple = relation.getTuple(0);
  const auto& inPlace = relation.attributes();
  relation.insertTuple({"a3", "b3", "c3"});
  relation.removeTuple(0);
  relation.renameAttribute("A", "Z");
  EXPECT_EQ(columns[0].getValues(), (Names{"a0", "", "a2a2a2"}));
  EXPECT_EQ(columns[0].name(), "A");
  EXPECT_EQ(third.getValues(), (Names{"c000", "c1", ""}));
  EXPECT_EQ(names, (Names{"A", "B", "C"}));
  EXPECT_EQ(tuple, (Tuple{"a0", "b", "c000"}));
  // Column A goes from a0, "", a2a2a2 to four values with a3 at the end, then loses a0 from the
  // front.
  EXPECT_EQ(inPlace[0].getValues(), (Names{"", "a2a2a2", "a3"}));
  EXPECT_EQ(inPlace[0].name(), "Z");
}

TEST(RelationLookupTest, LeftmostOfSameNamedColumnsAnswersAndIsRenamedAlone) {
  Relation relation = makeRelation("R", {"A", "X", "A"}, {{"left", "x", "right"}});
  EXPECT_EQ((*relation.getAttributeByName("A"))[0], "left");
  relation.renameAttribute("A", "B");
  EXPECT_EQ(relation.getAttributeNames(), (Names{"B", "X", "A"}));
  // Once the left column is called B, the name A leads to the right one.
  ASSERT_TRUE(relation.isAttribute("A"));
  EXPECT_EQ((*relation.getAttributeByName("A"))[0], "right");
}

TEST(RelationLookupTest, RenameAttributeOfAbsentNamePrintsLookupMessage) {
  Relation relation = makeRelation("R", {"A", "B"});
  // Lower-case "b" does not match column B, and the rename stops at the failed lookup.
  EXPECT_EQ(captureOutput([&] { relation.renameAttribute("b", "C"); }), kNoAttribute);
  EXPECT_EQ(relation.getAttributeNames(), (Names{"A", "B"}));
}

TEST_F(RelationTest, InsertFromRelationAppendsEveryTupleInOrder) {
  // The second tuple equals the first one already in relation; it is appended all the same, as
  // duplicates are kept.
  Relation other = makeRelation("Other", {"A", "B", "C"}, {{"x", "y", "z"}, {"a0", "b", "c000"}});
  EXPECT_EQ(captureOutput([&] { relation.insertFromRelation(other); }), "");
  Tuples expected = original;
  expected.push_back({"x", "y", "z"});
  expected.push_back({"a0", "b", "c000"});
  EXPECT_EQ(tuplesOf(relation), expected);
  EXPECT_EQ(relation.getTableName(), "R");
}

TEST_F(RelationTest, InsertFromIncompatibleRelationPrintsWhyAndAppendsNothing) {
  struct Case {
    Relation other;
    const char* message;
  };
  // The number of columns must agree, and then the names, position by position: four columns are
  // refused though the first three match, and so are C, B, A, the same names in another order.
  const Case cases[] = {
      {makeRelation("O", {"A", "B"}, {{"x", "y"}}), kSizesMessage},
      {makeRelation("O", {"A", "B", "C", "D"}, {{"x", "y", "z", "w"}}), kSizesMessage},
      {makeRelation("O", {"C", "B", "A"}, {{"x", "y", "z"}}), kAttributesMessage},
      {makeRelation("O", {"A", "B", "c"}, {{"x", "y", "z"}}), kAttributesMessage},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(captureOutput([&] { relation.insertFromRelation(c.other); }), c.message);
    EXPECT_EQ(tuplesOf(relation), original);
  }
}

TEST_F(RelationTest, InsertAttributesAppendsColumnsAfterExistingOnes) {
  Attribute d("D", "INTEGER", true);
  d.addCell("1");
  // Columns are taken as they come, without matching lengths: D brings one value and E none beside
  // three in each of the others.
  relation.insertAttributes({d, Attribute("E", "VARCHAR", false)});
  EXPECT_EQ(relation.getSize(), 5);
  EXPECT_EQ(relation.getAttributeNames(), (Names{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(relation[3].getValues(), (Names{"1"}));
  EXPECT_TRUE(relation[3].isKey());
}

TEST_F(RelationTest, CopyIsIndependentOfItsSource) {
  Relation copy = relation;
  copy.setTableName("Copy");
  copy.insertTuple({"1", "2", "3"});
  // The copy is changed in its name, tuples and column names, so sharing any of these with the
  // source would show.
  copy.removeTuple(0);
  copy.renameAttribute("A", "Z");
  EXPECT_EQ(relation.getTableName(), "R");
  EXPECT_EQ(relation.getAttributeNames(), (Names{"A", "B", "C"}));
  EXPECT_EQ(tuplesOf(relation), original);
}

}  // namespace

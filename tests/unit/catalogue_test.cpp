#include <gtest/gtest.h>

#include "capture.h"
#include "engine/db_engine.h"
#include "relations.h"

namespace {

using Names = std::vector<std::string>;
using Tuples = std::vector<Tuple>;

const char kNotFound[] = "FAILURE TO FIND: could not locate a Relation with this name.";

Names catalogueNames(const DBEngine& engine) {
  Names names;
  for (const Relation& relation : engine.getRelations()) names.push_back(relation.getTableName());
  return names;
}

std::vector<std::string> logLines(const DBEngine& engine) {
  return {engine.commands().begin(), engine.commands().end()};
}

// Food, then two relations both named Twin (one tuple apart), then MoarFood.
class CatalogueTest : public testing::Test {
 protected:
  void SetUp() override {
    engine.createTable(foodTable());
    engine.createTable(makeRelation("Twin", {"A", "B"}, {{"first", "1"}}));
    engine.createTable(makeRelation("Twin", {"A", "B"}, {{"second", "2"}, {"second", "3"}}));
    engine.createTable(moarFoodTable());
  }
  DBEngine engine;
};

TEST(CatalogueCreateTest, EachFormAppendsInOrderOfAddition) {
  DBEngine engine;
  Attribute filled("A", "INTEGER", true);
  filled.addCell("7");
  engine.createTable("Bare");
  engine.createTable("Made", {filled, Attribute("B", "VARCHAR", false, 4)});
  Relation whole = makeRelation("Whole", {"X"}, {{"x"}});
  engine.createTable(whole);
  whole.insertTuple({"added later"});

  EXPECT_EQ(catalogueNames(engine), (Names{"Bare", "Made", "Whole"}));
  std::vector<Relation> stored = engine.getRelations();
  EXPECT_EQ(stored[0].getSize(), 0);
  EXPECT_EQ(stored[1].getAttributeNames(), (Names{"A", "B"}));
  EXPECT_EQ(stored[1][0].getValues(), (Names{"7"}));
  EXPECT_TRUE(stored[1][0].isKey());
  EXPECT_EQ(stored[1][1].getLength(), 4);
  EXPECT_EQ(stored[1][1].getSize(), 0);
  EXPECT_EQ(tuplesOf(stored[2]), (Tuples{{"x"}})) << "the catalogue keeps its own copy";
}

TEST_F(CatalogueTest, SameNameIsStoredTwiceAndTheEarlierAnswersLookups) {
  EXPECT_EQ(catalogueNames(engine), (Names{"Food", "Twin", "Twin", "MoarFood"}));
  EXPECT_TRUE(engine.isRelation("Twin"));
  Relation* found = nullptr;
  EXPECT_EQ(captureOutput([&] { found = &engine.getTableFromName("Twin"); }), "");
  EXPECT_EQ(tuplesOf(*found), (Tuples{{"first", "1"}}));
}

TEST_F(CatalogueTest, LookupsCompareWholeNamesCaseSensitively) {
  for (const char* name : {"food", "FOOD", "Food ", " Food", "Foo", "Twins", ""})
    EXPECT_FALSE(engine.isRelation(name)) << "\"" << name << "\"";
  EXPECT_TRUE(engine.isRelation("Food"));
  EXPECT_TRUE(engine.isRelation("MoarFood"));
}

TEST_F(CatalogueTest, GetTableFromNameGivesTheStoredRelationItself) {
  engine.getTableFromName("MoarFood").insertTuple({"Pie", "Nuts"});
  EXPECT_EQ(engine.getRelations()[3].tupleCount(), 3u);
  EXPECT_EQ(engine.getTableFromName("MoarFood").getTuple(2), (Tuple{"Pie", "Nuts"}));
}

TEST_F(CatalogueTest, GetTableFromNameOfAbsentNamePrintsMessageAndGivesTheFirst) {
  Relation* found = nullptr;
  EXPECT_EQ(captureOutput([&] { found = &engine.getTableFromName("food"); }), kNotFound);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->getTableName(), "Food");
  EXPECT_EQ(found->tupleCount(), 3u);
}

TEST(CatalogueEmptyTest, GetTableFromNameOnEmptyCatalogueGivesAnEmptyRelation) {
  DBEngine engine;
  Relation* found = nullptr;
  EXPECT_EQ(captureOutput([&] { found = &engine.getTableFromName("Food"); }), kNotFound);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->getSize(), 0);
  EXPECT_EQ(found->tupleCount(), 0u);
  EXPECT_TRUE(engine.getRelations().empty());

  // Whatever a caller did to the stand-in, the next failed lookup starts from empty again.
  found->insertAttributes({Attribute("A", "INTEGER", false)});
  found->setTableName("Dirty");
  Relation* again = nullptr;
  EXPECT_EQ(captureOutput([&] { again = &engine.getTableFromName("Other"); }), kNotFound);
  EXPECT_EQ(again->getSize(), 0);
  EXPECT_TRUE(engine.getRelations().empty());
}

TEST_F(CatalogueTest, InsertValuesAddsTheTupleToEveryRelationOfThatName) {
  EXPECT_EQ(captureOutput([&] { engine.insertValues("Twin", Tuple{"new", "9"}); }), "");
  std::vector<Relation> stored = engine.getRelations();
  EXPECT_EQ(tuplesOf(stored[1]), (Tuples{{"first", "1"}, {"new", "9"}}));
  EXPECT_EQ(tuplesOf(stored[2]), (Tuples{{"second", "2"}, {"second", "3"}, {"new", "9"}}));
  EXPECT_EQ(stored[0].tupleCount(), 3u);
  EXPECT_EQ(stored[3].tupleCount(), 2u);
}

TEST_F(CatalogueTest, InsertValuesOfWrongSizeIsRefusedByEachMatchingRelation) {
  std::string printed = captureOutput([&] { engine.insertValues("Twin", Tuple{"a", "b", "c"}); });
  EXPECT_EQ(printed,
            "Failure to insert: the sizes do not match."
            "Failure to insert: the sizes do not match.");
  std::vector<Relation> stored = engine.getRelations();
  EXPECT_EQ(stored[1].tupleCount(), 1u);
  EXPECT_EQ(stored[2].tupleCount(), 2u);
}

TEST_F(CatalogueTest, InsertValuesForAbsentNameDoesNothingSilently) {
  std::vector<Relation> before = engine.getRelations();
  EXPECT_EQ(captureOutput([&] { engine.insertValues("twin", Tuple{"a", "b"}); }), "");
  std::vector<Relation> after = engine.getRelations();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(tuplesOf(after[i]), tuplesOf(before[i]));
}

TEST_F(CatalogueTest, InsertRelationAppendsEveryTupleToEveryRelationOfThatName) {
  Relation source = makeRelation("S", {"A", "B"}, {{"s1", "x"}, {"s2", "y"}});
  EXPECT_EQ(captureOutput([&] { engine.insertRelation("Twin", source); }), "");
  std::vector<Relation> stored = engine.getRelations();
  EXPECT_EQ(tuplesOf(stored[1]), (Tuples{{"first", "1"}, {"s1", "x"}, {"s2", "y"}}));
  EXPECT_EQ(tuplesOf(stored[2]),
            (Tuples{{"second", "2"}, {"second", "3"}, {"s1", "x"}, {"s2", "y"}}));
}

TEST_F(CatalogueTest, InsertRelationOfOtherColumnCountPrintsOncePerTuple) {
  Relation source = makeRelation("S", {"A"}, {{"1"}, {"2"}, {"3"}});
  std::string printed = captureOutput([&] { engine.insertRelation("MoarFood", source); });
  EXPECT_EQ(printed,
            "Failure to insert: the sizes do not match."
            "Failure to insert: the sizes do not match."
            "Failure to insert: the sizes do not match.");
  EXPECT_EQ(engine.getRelations()[3].tupleCount(), 2u);
}

TEST_F(CatalogueTest, DeleteRelationRemovesEveryRelationOfThatNameAndKeepsOrder) {
  EXPECT_EQ(captureOutput([&] { engine.deleteRelation("Twin"); }), "");
  EXPECT_EQ(catalogueNames(engine), (Names{"Food", "MoarFood"}));
  EXPECT_FALSE(engine.isRelation("Twin"));
  EXPECT_EQ(engine.getTableFromName("MoarFood").tupleCount(), 2u);
}

TEST_F(CatalogueTest, DeleteRelationOfAbsentNameChangesNothingSilently) {
  EXPECT_EQ(captureOutput([&] { engine.deleteRelation("moarfood"); }), "");
  EXPECT_EQ(catalogueNames(engine), (Names{"Food", "Twin", "Twin", "MoarFood"}));
}

// getRelations() gives a copy, which keeps what it showed when the catalogue changes after it.
TEST_F(CatalogueTest, RelationsTakenBeforeAChangeKeepWhatTheyShowed) {
  const auto& before = engine.getRelations();
  engine.getTableFromName("Food").insertTuple({"a", "b", "c"});
  engine.deleteRelation("Twin");
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(before[1].getTableName(), "Twin");
  EXPECT_EQ(before[0].tupleCount(), 3u);
  EXPECT_EQ(catalogueNames(engine), (Names{"Food", "MoarFood"}));
  EXPECT_EQ(engine.getTableFromName("Food").tupleCount(), 4u);
}

TEST(CommandLogTest, KeepsEveryLineAsReceivedInOrder) {
  DBEngine engine;
  const std::vector<std::string> lines{
      "CREATE TABLE T ( A INTEGER ) ;", "",         "   ", "SHOW T ;\r",
      std::string("nul\0inside", 10),   "CLOSE T ;"};
  for (const std::string& line : lines) engine.storeCommands(line);
  engine.createTable("T", {Attribute("A", "INTEGER", false)});
  engine.deleteRelation("T");
  EXPECT_FALSE(engine.isRelation("T"));
  EXPECT_EQ(logLines(engine), lines) << "closing a relation keeps the lines that made it";
}

TEST(CommandLogTest, StoredLinesStayValidWhileTheLogGrows) {
  DBEngine engine;
  std::string huge(3 << 20, 'h');  // larger than one block of the log
  std::vector<std::string_view> views;
  std::vector<std::string> expected;
  for (int i = 0; i < 50000; ++i) {
    std::string line =
        i == 7 ? huge : "INSERT INTO T VALUES FROM ( \"" + std::to_string(i) + "\" ) ;";
    if (i == 9) line.clear();
    std::string buffer = line;  // the log must copy, not keep the caller's text
    views.push_back(engine.storeCommands(buffer));
    buffer.assign(buffer.size(), '?');
    expected.push_back(line);
  }
  ASSERT_EQ(engine.commands().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(views[i], expected[i]) << "line " << i;
    ASSERT_EQ(engine.commands()[i], expected[i]) << "line " << i;
  }
}

}  // namespace

namespace {

double storedBytes(const DBEngine& engine) {
  double bytes = 0;
  for (const Relation& relation : engine.getRelations()) bytes += relation.storageBytes();
  return bytes;
}

// The memory budget takes the catalogue's size from a running count; every change keeps it.
TEST_F(CatalogueTest, ItsSizeFollowsEveryChange) {
  EXPECT_EQ(engine.catalogueBytes(), storedBytes(engine));
  engine.insertValues("Twin", std::vector<std::string>{"third", "4"});
  EXPECT_EQ(engine.catalogueBytes(), storedBytes(engine));
  Relation twin = *engine.findRelation("Twin");
  engine.insertRelation("Twin", twin);
  EXPECT_EQ(engine.catalogueBytes(), storedBytes(engine));
  captureOutput([&] { engine.insertRelation("Food", makeRelation("X", {"A"}, {{"1"}})); });
  EXPECT_EQ(engine.catalogueBytes(), storedBytes(engine)) << "a refused insert changes nothing";
  engine.deleteRelation("Twin");
  EXPECT_EQ(engine.catalogueBytes(), storedBytes(engine));
  engine.deleteRelation("Food");
  engine.deleteRelation("MoarFood");
  EXPECT_EQ(engine.catalogueBytes(), 0);
}

}  // namespace

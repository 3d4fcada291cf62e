/*
 * Checks the engine's catalogue of relations from outside, mostly through DBEngine and, for the
 * index behind lookups, on a bare Catalogue. The usual course is to fill the catalogue, make a
 * change by name, then compare a fresh getRelations() with the expected order and tuples. Printed
 * messages count as results too, so calls that may print run inside captureOutput. Two relations
 * may share a name: lookups answer with the earlier one, while inserts and removals reach both.
 * The last tests cover the command log, the reported memory and the running size count.
 */
#include "engine/catalogue.h"

#include <gtest/gtest.h>

#include "capture.h"
#include "engine/db_engine.h"
#include "relations.h"

namespace {

using Names = std::vector<std::string>;
using Tuples = std::vector<Tuple>;

// Compared with the whole captured output, so a second message or a trailing newline would fail
// the test as surely as a wrong word.
const char kNotFound[] = "FAILURE TO FIND: could not locate a Relation with this name.";

Names catalogueNames(const DBEngine& engine) {
  Names names;
  for (const Relation& relation : engine.getRelations()) names.push_back(relation.getTableName());
  return names;
}

// The log hands out string views, so the lines are copied into strings that can outlive the
// callback.
std::vector<std::string> logLines(const DBEngine& engine) {
  std::vector<std::string> lines;
  engine.commands().forEachLine([&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// Food, then two relations both named Twin (one tuple apart), then MoarFood.
class CatalogueTest : public testing::Test {
 protected:
  // Runs before each test on a fresh engine. The tests index getRelations() by this order: 0 is
  // Food with three tuples, 1 and 2 are the Twins with one and two, 3 is MoarFood with two. Adding
  // a relation ahead of another shifts those indexes.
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
  // Inserted only after createTable took the relation, so the stored Whole must still show the
  // single tuple x.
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
  // Starts as null so that the address can only come from the lookup inside the lambda, which
  // captures by reference. The empty capture shows that a duplicate name is no reason for a
  // message.
  Relation* found = nullptr;
  EXPECT_EQ(captureOutput([&] { found = &engine.getTableFromName("Twin"); }), "");
  EXPECT_EQ(tuplesOf(*found), (Tuples{{"first", "1"}}));
}

TEST_F(CatalogueTest, LookupsCompareWholeNamesCaseSensitively) {
  // Near misses of Food: other case, a space at either end, a name cut short. Twins runs one
  // letter past a stored name, and the empty string must not match either.
  for (const char* name : {"food", "FOOD", "Food ", " Food", "Foo", "Twins", ""})
    EXPECT_FALSE(engine.isRelation(name)) << "\"" << name << "\"";
  EXPECT_TRUE(engine.isRelation("Food"));
  EXPECT_TRUE(engine.isRelation("MoarFood"));
}

TEST_F(CatalogueTest, GetTableFromNameGivesTheStoredRelationItself) {
  // Inserts through the returned reference. If the lookup gave a copy, MoarFood would stay at two
  // tuples; instead it has three, and the new one is at index 2.
  engine.getTableFromName("MoarFood").insertTuple({"Pie", "Nuts"});
  EXPECT_EQ(engine.getRelations()[3].tupleCount(), 3u);
  EXPECT_EQ(engine.getTableFromName("MoarFood").getTuple(2), (Tuple{"Pie", "Nuts"}));
}

TEST_F(CatalogueTest, GetTableFromNameOfAbsentNamePrintsMessageAndGivesTheFirst) {
  Relation* found = nullptr;
  // Only the case differs from Food, so this is a failed lookup. The reference still has to refer
  // to something, and callers get the first relation in the catalogue, here Food itself.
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
  // Three values for two columns. Both Twins refuse on their own, so the message appears twice,
  // run together because it ends without a newline.
  std::string printed = captureOutput([&] { engine.insertValues("Twin", Tuple{"a", "b", "c"}); });
  EXPECT_EQ(printed,
            "Failure to insert: the sizes do not match."
            "Failure to insert: the sizes do not match.");
  std::vector<Relation> stored = engine.getRelations();
  EXPECT_EQ(stored[1].tupleCount(), 1u);
  EXPECT_EQ(stored[2].tupleCount(), 2u);
}

TEST_F(CatalogueTest, InsertValuesForAbsentNameDoesNothingSilently) {
  // Taken by value before the call, to have something unchanged to compare with afterwards. The
  // name twin differs from Twin only in case.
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
  // One column against MoarFood's two. The refusal comes tuple by tuple, not once for the source:
  // three tuples and one matching relation give three messages.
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

// Closing and adding again, name by name: the order, the earliest-added rule and the inserts
// must follow the relations, not where they once stood.
TEST(CatalogueOrderTest, ClosingANameKeepsTheRestInOrderAndTheNameCanComeBack) {
  DBEngine engine;
  // The tag is the name followed by 0, so both B relations hold B0 and only their positions tell
  // them apart. The B added later holds B9.
  for (const char* name : {"A", "B", "A", "C", "B"})
    engine.createTable(makeRelation(name, {"X"}, {{numbered(name, 0)}}));
  engine.deleteRelation("A");
  EXPECT_EQ(catalogueNames(engine), (Names{"B", "C", "B"}));
  engine.createTable(makeRelation("A", {"X"}, {{"new"}}));
  engine.createTable(makeRelation("B", {"X"}, {{"B9"}}));
  EXPECT_EQ(catalogueNames(engine), (Names{"B", "C", "B", "A", "B"}));
  EXPECT_EQ(tuplesOf(*engine.findRelation("A")), (Tuples{{"new"}}));
  // By now the order is B, C, B, A, B, so the new tuple must show at 0, 2 and 4 and not in the A
  // at 3.
  engine.insertValues("B", Tuple{"more"});
  std::vector<Relation> stored = engine.getRelations();
  EXPECT_EQ(tuplesOf(stored[0]), (Tuples{{"B0"}, {"more"}}));
  EXPECT_EQ(tuplesOf(stored[2]), (Tuples{{"B0"}, {"more"}}));
  EXPECT_EQ(tuplesOf(stored[4]), (Tuples{{"B9"}, {"more"}}));
  EXPECT_EQ(tuplesOf(stored[3]), (Tuples{{"new"}}));
  engine.deleteRelation("B");
  EXPECT_EQ(catalogueNames(engine), (Names{"C", "A"}));
  EXPECT_EQ(engine.relationNames(), (Names{"C", "A"}));
  // With both A and B closed at some point, C has moved from fourth place to first, and a failed
  // lookup must follow it there.
  Relation* found = nullptr;
  EXPECT_EQ(captureOutput([&] { found = &engine.getTableFromName("B"); }), kNotFound);
  EXPECT_EQ(found->getTableName(), "C") << "the first in catalogue order";
}

// A long run of additions and closings, against a plain list of (name, tag) in order: enough
// names that the index grows several times and closing up the holes happens again and again, with
// names that recur and names closed while others of their run in the index stay.
TEST(CatalogueIndexTest, FollowsAPlainListThroughGrowthAndClosingUp) {
  Catalogue catalogue;
  std::vector<std::pair<std::string, std::string>> model;
  // Compares one name's relations, in order, with the model, and then the single lookup with the
  // first of them, or with null if there are none. The assertions can be fatal ones because the
  // lambda returns void; a failure leaves the lambda, not the test.
  auto check = [&](const std::string& name, int step) {
    std::vector<std::string> expected;
    for (const auto& [stored, tag] : model)
      if (stored == name) expected.push_back(tag);
    std::vector<std::string> got;
    catalogue.forEachNamed(name,
                           [&](const Relation& r) { got.emplace_back(r.attribute(0).cell(0)); });
    ASSERT_EQ(got, expected) << name << " at step " << step;
    const Relation* first = catalogue.first(name);
    ASSERT_EQ(first == nullptr, expected.empty()) << name << " at step " << step;
    if (first) {
      ASSERT_EQ(first->attribute(0).cell(0), expected.front()) << name << " at step " << step;
    }
  };
  for (int step = 0; step < 6000; ++step) {
    // 7919 and 400 share no factor, so 400 steps in a row visit all 400 names, in scattered order:
    // N0, N319, N238 and so on.
    std::string name = numbered("N", step * 7919 % 400);
    // A name comes up again after 400 steps, and 400 leaves 1 when divided by 3, so its visits
    // cycle through add, add, remove. N319 is added at step 1, removed at 401, added at 801 and
    // 1201, and removed at 1601. A name thus holds two relations at most.
    if (step % 3 == 2) {
      catalogue.remove(name);
      std::erase_if(model, [&](const auto& entry) { return entry.first == name; });
    } else {
      std::string tag = numbered("t", step);
      catalogue.add(makeRelation(name, {"X"}, {{tag}}));
      model.emplace_back(name, tag);
    }
    check(name, step);
    // Looks up a second name, which differs from the one just changed except when step is a
    // multiple of 200. This catches a change that disturbs its neighbours in the index.
    check(numbered("N", step % 400), step);
    // Walking the whole catalogue is the costly check, so it runs every 500 steps and once more
    // after the last.
    if (step % 500 == 0 || step == 5999) {
      std::vector<std::pair<std::string, std::string>> inOrder;
      catalogue.forEach([&](const Relation& r) {
        inOrder.emplace_back(r.tableName(), std::string(r.attribute(0).cell(0)));
      });
      ASSERT_EQ(inOrder, model) << "step " << step;
      ASSERT_EQ(catalogue.size(), model.size());
      Relation* front = catalogue.front();
      ASSERT_EQ(front == nullptr, model.empty());
      if (front) {
        ASSERT_EQ(front->tableName(), model.front().first) << "step " << step;
      }
    }
  }
  // Some of these names are already absent, and removing them must do no harm. The emptied
  // catalogue must then take a new relation and give it as its front.
  for (int n = 0; n < 400; ++n) catalogue.remove(numbered("N", n));
  EXPECT_EQ(catalogue.size(), 0u);
  EXPECT_EQ(catalogue.front(), nullptr);
  catalogue.add(makeRelation("again", {"X"}, {{"a"}}));
  EXPECT_EQ(catalogue.front()->tableName(), "again");
}

// Lookups remember the name found last; taking back a removal or an addition, as UNDO does,
// must not leave them a relation that is gone or no longer the first of its name.
TEST(CatalogueIndexTest, TheFirstOfANameIsFoundAgainAfterEachTakingBack) {
  Catalogue catalogue;
  auto firstTag = [&](std::string_view name) -> std::string {
    const Relation* first = catalogue.first(name);
    return first ? std::string(first->attribute(0).cell(0)) : "none";
  };
  // Set before the removals below, because the slots they report are handed back to restore()
  // later.
  catalogue.holdPlaces(true);
  catalogue.add(makeRelation("A", {"X"}, {{"a1"}}));
  catalogue.add(makeRelation("B", {"X"}, {{"b"}}));
  catalogue.add(makeRelation("A", {"X"}, {{"a2"}}));
  EXPECT_EQ(firstTag("A"), "a1");
  std::vector<std::pair<std::size_t, Relation>> taken;
  // The callback receives the removed relations with their slots, earliest first: taken[0] is a1
  // and taken[1] is a2. The lookup just before this makes A the name found last.
  catalogue.remove("A", [&](std::size_t slot, Relation&& r) { taken.emplace_back(slot, r); });
  EXPECT_EQ(firstTag("A"), "none");
  // Put back in reverse, as an undo would. While a2 stands alone it is the first A; once a1
  // returns to its earlier slot, the remembered a2 must give way.
  catalogue.restore(taken[1].first, taken[1].second);
  EXPECT_EQ(firstTag("A"), "a2");
  catalogue.restore(taken[0].first, taken[0].second);
  EXPECT_EQ(firstTag("A"), "a1") << "the earlier slot comes first again";
  catalogue.add(makeRelation("C", {"X"}, {{"c"}}));
  // This lookup matters for more than its result: it makes C the remembered name just before its
  // relation is taken away. The next C carries another tag, so a stale answer would show as c or
  // none instead of c2.
  EXPECT_EQ(firstTag("C"), "c");
  catalogue.removeNewest();
  EXPECT_EQ(firstTag("C"), "none");
  catalogue.add(makeRelation("C", {"X"}, {{"c2"}}));
  EXPECT_EQ(firstTag("C"), "c2");
}

TEST_F(CatalogueTest, DeleteRelationOfAbsentNameChangesNothingSilently) {
  EXPECT_EQ(captureOutput([&] { engine.deleteRelation("moarfood"); }), "");
  EXPECT_EQ(catalogueNames(engine), (Names{"Food", "Twin", "Twin", "MoarFood"}));
}

// getRelations() gives a copy, which keeps what it showed when the catalogue changes after it.
TEST_F(CatalogueTest, RelationsTakenBeforeAChangeKeepWhatTheyShowed) {
  // Taken ahead of both changes. Food shows three tuples here and four in the engine afterwards,
  // and the Twin at index 1 stays readable after its removal.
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
  // Includes empty and blank lines, a trailing carriage return and a zero byte. The length 10 is
  // passed for that last one because a string built from the bare literal would stop after nul.
  const std::vector<std::string> lines{
      "CREATE TABLE T ( A INTEGER ) ;", "",         "   ", "SHOW T ;\r",
      std::string("nul\0inside", 10),   "CLOSE T ;"};
  for (const std::string& line : lines) engine.storeCommands(line);
  engine.createTable("T", {Attribute("A", "INTEGER", false)});
  engine.deleteRelation("T");
  EXPECT_FALSE(engine.isRelation("T"));
  EXPECT_EQ(logLines(engine), lines) << "closing a relation keeps the lines that made it";
}

// What the engine reports holding follows the values stored, and the log, through a CLOSE.
TEST(EngineMemoryTest, CountsTheStoredValuesAndTheLog) {
  DBEngine engine;
  std::size_t empty = engine.memoryBytes();
  Relation big = makeRelation("Big", {"A"}, {});
  for (int i = 0; i < 100000; ++i) big.insertTuple(Tuple{numbered("value-", i)});
  // Read before the relation is moved into the engine, since big can't be relied on to hold its
  // values afterwards.
  auto cellBytes = static_cast<std::size_t>(big.storageBytes());
  engine.createTable(std::move(big));
  std::size_t stored = engine.memoryBytes();
  EXPECT_GE(stored, empty + cellBytes);
  engine.deleteRelation("Big");
  // Allows a tenth of the values' size to remain, so small leftovers pass but keeping the closed
  // relation's values does not.
  EXPECT_LT(engine.memoryBytes(), empty + cellBytes / 10) << "the closed relation's values go";
  for (int i = 0; i < 1000; ++i) engine.storeCommands("INSERT INTO Big VALUES FROM ( 1 ) ;");
  EXPECT_GT(engine.memoryBytes(), empty) << "the log's block counts";
}

}  // namespace

namespace {

// Adds up the sizes afresh from the stored relations, as an independent figure to hold against the
// engine's running count.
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
  // A copy, because the insert below changes the Twins themselves. It holds two tuples by now, and
  // both Twins gain them: the first goes from two to four, the second from three to five.
  Relation twin = *engine.findRelation("Twin");
  engine.insertRelation("Twin", twin);
  EXPECT_EQ(engine.catalogueBytes(), storedBytes(engine));
  // One column against Food's three, so the insert is refused. The capture only keeps the message
  // out of the test's own output.
  captureOutput([&] { engine.insertRelation("Food", makeRelation("X", {"A"}, {{"1"}})); });
  EXPECT_EQ(engine.catalogueBytes(), storedBytes(engine)) << "a refused insert changes nothing";
  engine.deleteRelation("Twin");
  EXPECT_EQ(engine.catalogueBytes(), storedBytes(engine));
  engine.deleteRelation("Food");
  engine.deleteRelation("MoarFood");
  // Compared exactly: what the removals subtract must match what the additions and inserts added,
  // with no remainder.
  EXPECT_EQ(engine.catalogueBytes(), 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "engine/db_engine.h"
#include "relations.h"
#include "scratch_directory.h"
#include "table/cancellation.h"

namespace {

// What a statement may change: each relation's name and tuples in catalogue order, and the log.
struct State {
  std::vector<std::pair<std::string, std::vector<Tuple>>> relations;
  std::vector<std::string> log;
  bool operator==(const State&) const = default;
};

State stateOf(const DBEngine& engine) {
  State state;
  for (const Relation& relation : engine.relations())
    state.relations.emplace_back(relation.tableName(), tuplesOf(relation));
  engine.commands().forEachLine([&](std::string_view line) { state.log.emplace_back(line); });
  return state;
}

// Twin twice (the second one tuple longer), then Other, and a log of two lines.
class UndoTest : public testing::Test {
 protected:
  void SetUp() override {
    engine.createTable(makeRelation("Twin", {"A", "B"}, {{"first", "1"}}));
    engine.createTable(makeRelation("Twin", {"A", "B"}, {{"second", "2"}, {"second", "3"}}));
    engine.createTable(makeRelation("Other", {"A", "B"}, {{"x", "y"}}));
    engine.storeCommands("one");
    engine.storeCommands("two");
  }
  DBEngine engine;
};

TEST_F(UndoTest, UndoPutsBackTheCatalogueAndTheLogAfterEveryKindOfChange) {
  State before = stateOf(engine);
  UndoScope undo(engine);
  engine.storeCommands("three");
  engine.insertValues("Twin", std::vector<std::string>{"new", "4"});
  engine.createTable(makeRelation("Added", {"A", "B"}, {{"z", "z"}}));
  engine.insertRelation("Twin", *engine.findRelation("Other"));
  engine.deleteRelation("Twin");
  engine.insertValues("Other", std::vector<std::string>{"more", "5"});
  engine.createTable(makeRelation("Twin", {"A", "B"}));
  engine.storeCommands("four");
  ASSERT_NE(stateOf(engine), before);
  undo.rollBack();
  EXPECT_EQ(stateOf(engine), before);
  // The log goes on from where it was put back.
  engine.storeCommands("five");
  EXPECT_EQ(stateOf(engine).log, (std::vector<std::string>{"one", "two", "five"}));
}

TEST_F(UndoTest, ChangesAfterTheScopeStay) {
  { UndoScope undo(engine); }
  engine.insertValues("Other", std::vector<std::string>{"kept", "1"});
  engine.deleteRelation("Twin");
  State after = stateOf(engine);
  EXPECT_EQ(after.relations.size(), 1u);
  EXPECT_EQ(after.relations[0].second.size(), 2u);
}

// A statement that fails fatally takes its own newest line out of the log, never an earlier one.
TEST_F(UndoTest, ForgetNewestLineDropsOnlyALineOfTheStatement) {
  UndoScope undo(engine);
  undo.forgetNewestLine();
  EXPECT_EQ(stateOf(engine).log, (std::vector<std::string>{"one", "two"}));
  engine.storeCommands("three");
  engine.storeCommands("four");
  undo.forgetNewestLine();
  EXPECT_EQ(stateOf(engine).log, (std::vector<std::string>{"one", "two", "three"}));
}

// Closing most of a large catalogue inside one statement leaves holes that must stay where they
// are until the undo has put every relation back into its place and its name's chain.
TEST(UndoCatalogueTest, UndoAfterClosingMostOfALargeCatalogue) {
  DBEngine engine;
  for (int i = 0; i < 300; ++i)
    engine.createTable(makeRelation(numbered("N", i % 100), {"A"}, {{numbered("v", i)}}));
  State before = stateOf(engine);
  {
    UndoScope undo(engine);
    for (int n = 0; n < 80; ++n) engine.deleteRelation(numbered("N", n));
    engine.createTable(makeRelation("N5", {"A"}, {{"new"}}));
    engine.insertValues("N90", std::vector<std::string>{"more"});
    engine.deleteRelation("N5");
    ASSERT_EQ(stateOf(engine).relations.size(), 60u);
    undo.rollBack();
  }
  EXPECT_EQ(stateOf(engine), before);
  // Each name's relations are chained again in order: inserts reach all three, lookups the first.
  engine.insertValues("N5", std::vector<std::string>{"again"});
  std::vector<Relation> stored = engine.getRelations();
  for (int i : {5, 105, 205}) {
    EXPECT_EQ(tuplesOf(stored[i]), (std::vector<Tuple>{{numbered("v", i)}, {"again"}})) << i;
  }
  EXPECT_EQ(tuplesOf(*engine.findRelation("N79")), (std::vector<Tuple>{{"v79"}}));
  // Outside a statement the holes close up; order and lookups stay.
  for (int n = 0; n < 90; ++n) engine.deleteRelation(numbered("N", n));
  State after = stateOf(engine);
  ASSERT_EQ(after.relations.size(), 30u);
  EXPECT_EQ(after.relations.front().first, "N90");
  EXPECT_EQ(after.relations.back().first, "N99");
  EXPECT_EQ(tuplesOf(*engine.findRelation("N99")), (std::vector<Tuple>{{"v99"}}));
}

// A raised flag stops each long operator; a lowered one lets it run to the end.
TEST(CancellationTest, ARaisedFlagStopsTheOperatorsLoops) {
  DBEngine engine;
  std::vector<Tuple> rows;
  for (int i = 0; i < 10000; ++i) rows.push_back({numbered("v", i)});
  Relation big = makeRelation("Big", {"A"}, rows);
  Relation other = makeRelation("Big", {"A"}, {{"w"}});
  cancellation::requested = 1;
  EXPECT_THROW(engine.crossProduct(big, other), StatementCancelled);
  EXPECT_THROW(engine.setUnion(big, other), StatementCancelled);
  EXPECT_THROW(engine.setDiff(big, other), StatementCancelled);
  bool displayStopped = false;
  captureOutput([&] {
    try {
      big.display();
    } catch (const StatementCancelled&) {
      displayStopped = true;
    }
  });
  EXPECT_TRUE(displayStopped);
  cancellation::requested = 0;
  EXPECT_EQ(engine.crossProduct(big, other).tupleCount(), 10000u);
}

TEST(CancellationTest, ACancelledSaveLeavesTheEarlierFileWhole) {
  namespace fs = std::filesystem;
  ScratchDirectory scratch;
  const fs::path& dir = scratch.path();
  const std::string name = (dir / "work").string();
  std::ofstream(name + ".txt") << "CREATE TABLE Old ( a INTEGER ) PRIMARY KEY ( a ) ;\n";
  DBEngine engine;
  for (int i = 0; i < 10000; ++i)
    engine.storeCommands(numbered("INSERT INTO Old VALUES FROM ( ", i) + " ) ;");
  engine.storeCommands("SAVE " + name + " ;");
  cancellation::requested = 1;
  EXPECT_THROW(engine.save(name), StatementCancelled);
  cancellation::requested = 0;
  std::stringstream kept;
  kept << std::ifstream(name + ".txt").rdbuf();
  EXPECT_EQ(kept.str(), "CREATE TABLE Old ( a INTEGER ) PRIMARY KEY ( a ) ;\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
            1);  // no temporary left
}

}  // namespace

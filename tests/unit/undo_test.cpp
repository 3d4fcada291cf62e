#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "capture.h"
#include "engine/db_engine.h"
#include "fake_machine.h"
#include "relations.h"
#include "scratch_directory.h"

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
TEST_F(UndoTest, AFatalEndingDropsOnlyALineOfTheStatement) {
  {
    UndoScope undo(engine);
    undo.finish(Outcome::kFatal, "nothing logged");
  }
  EXPECT_EQ(stateOf(engine).log, (std::vector<std::string>{"one", "two"}));
  UndoScope undo(engine);
  engine.storeCommands("three");
  engine.storeCommands("four");
  undo.finish(Outcome::kFatal, "four");
  EXPECT_EQ(stateOf(engine).log, (std::vector<std::string>{"one", "two", "three"}));
}

// How each ending leaves the log: a refused statement's lone line goes, an EXIT's line goes and
// is not kept for UNDO, a cancelled statement leaves nothing.
TEST_F(UndoTest, EachEndingKeepsWhatItsRowSays) {
  struct Row {
    Outcome outcome;
    std::vector<std::string> log;
    bool undoable;
  };
  const Row rows[] = {
      {Outcome::kDone, {"one", "two", "UPDATE R"}, true},
      {Outcome::kRejected, {"one", "two"}, false},
      {Outcome::kOutOfMemory, {"one", "two"}, false},
      {Outcome::kFatal, {"one", "two"}, false},
      {Outcome::kExit, {"one", "two"}, false},
      {Outcome::kCancelled, {"one", "two"}, false},
  };
  for (const Row& row : rows) {
    DBEngine fresh;
    fresh.storeCommands("one");
    fresh.storeCommands("two");
    UndoScope undo(fresh);
    fresh.storeCommands("UPDATE R");
    EXPECT_EQ(undo.finish(row.outcome, "UPDATE R"), row.undoable) << static_cast<int>(row.outcome);
    EXPECT_EQ(stateOf(fresh).log, row.log) << static_cast<int>(row.outcome);
  }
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

// Statements kept one after another, as at a terminal: each is a statement of its own.
class UndoHistoryTest : public UndoTest {
 protected:
  template <typename Work>
  void statement(std::string_view line, Work work) {
    UndoScope scope(engine);
    engine.storeCommands(line);
    work();
    scope.keep(line);
  }
};

TEST_F(UndoHistoryTest, TakesBackEachStatementInTurnToTheStart) {
  std::vector<State> before;
  auto kept = [&](std::string_view line, auto work) {
    before.push_back(stateOf(engine));
    statement(line, work);
  };
  kept("CREATE", [&] { engine.createTable(makeRelation("New", {"A"})); });
  kept("INSERT", [&] { engine.insertValues("New", std::vector<std::string>{"v"}); });
  kept("X <- Twin", [&] { engine.createTable(makeRelation("X", {"A", "B"}, {{"c", "d"}})); });
  kept("CLOSE Twin", [&] { engine.deleteRelation("Twin"); });
  // A replay: many lines and changes, one statement.
  kept("OPEN", [&] {
    for (int i = 0; i < 3; ++i) {
      engine.storeCommands(numbered("INSERT ", i));
      engine.insertValues("Other", std::vector<std::string>{numbered("r", i), "s"});
      engine.createTable(makeRelation(numbered("R", i), {"A"}));
    }
  });
  // A SHOW changes nothing a save holds: UNDO passes over it.
  statement("SHOW Other ;", [] {});
  for (std::string_view line : {"OPEN", "CLOSE Twin", "X <- Twin", "INSERT", "CREATE"}) {
    EXPECT_EQ(engine.undoKept(), std::string(line));
    EXPECT_EQ(stateOf(engine), before.back()) << line;
    before.pop_back();
  }
  EXPECT_EQ(engine.undoKept(), std::nullopt);
  EXPECT_FALSE(engine.history().trimmed());
  // What is stored after it all is found and grown as before.
  engine.insertValues("Twin", std::vector<std::string>{"t", "5"});
  EXPECT_EQ(engine.getRelations()[1].tupleCount(), 3u);
  EXPECT_EQ(engine.catalogueBytes(), [&] {
    double bytes = 0;
    for (const Relation& relation : engine.relations()) bytes += relation.storageBytes();
    return bytes;
  }());
}

TEST_F(UndoHistoryTest, ACancelledStatementLeavesTheKeptOnesToTakeBack) {
  State start = stateOf(engine);
  statement("CLOSE Twin", [&] { engine.deleteRelation("Twin"); });
  {
    UndoScope cancelled(engine);
    engine.storeCommands("CLOSE Other");
    engine.deleteRelation("Other");
    cancelled.rollBack();
  }
  EXPECT_EQ(engine.undoKept(), "CLOSE Twin");
  EXPECT_EQ(stateOf(engine), start);
}

// Closing most of a large catalogue one statement at a time leaves holes that the history's
// notes still name, so they stay until the history lets go.
TEST(UndoHistoryCatalogueTest, TakesBackClosesOfMostOfALargeCatalogue) {
  DBEngine engine;
  for (int i = 0; i < 300; ++i) engine.createTable(makeRelation(numbered("N", i), {"A"}));
  State start = stateOf(engine);
  for (int i = 0; i < 250; ++i) {
    UndoScope scope(engine);
    engine.storeCommands(numbered("CLOSE N", i));
    engine.deleteRelation(numbered("N", i));
    scope.keep(numbered("CLOSE N", i));
  }
  while (engine.undoKept()) {
  }
  EXPECT_EQ(stateOf(engine), start);
  EXPECT_NE(engine.findRelation("N7"), nullptr);
}

TEST_F(UndoHistoryTest, CountsWhatNoFileSavedOrOpenedHolds) {
  statement("CREATE", [&] { engine.createTable(makeRelation("New", {"A"})); });
  statement("INSERT", [&] { engine.insertValues("New", std::vector<std::string>{"v"}); });
  EXPECT_EQ(engine.history().unsaved(), 2u);
  engine.markSaved();
  EXPECT_EQ(engine.history().unsaved(), 0u);
  // Taken back, a saved statement is in the file still: nothing of memory is lost.
  engine.undoKept();
  EXPECT_EQ(engine.history().unsaved(), 0u);
  statement("INSERT", [&] { engine.insertValues("New", std::vector<std::string>{"w"}); });
  EXPECT_EQ(engine.history().unsaved(), 1u);
  // What an OPEN replays, its file holds; what came before it stays unsaved.
  statement("OPEN", [&] {
    engine.markFromFile();
    engine.createTable(makeRelation("Opened", {"A"}));
  });
  EXPECT_EQ(engine.history().unsaved(), 1u);
  engine.undoKept();
  EXPECT_EQ(engine.history().unsaved(), 1u);
  engine.undoKept();
  EXPECT_EQ(engine.history().unsaved(), 0u);
}

// A line of a statement taken back alone, within the statement's own undo or without one, and
// a growth of the line not merged into one before it.
TEST_F(UndoTest, LineUndoTakesBackItsLineAlone) {
  for (bool enclosed : {false, true}) {
    State start = stateOf(engine);
    std::optional<UndoScope> statement;
    if (enclosed) statement.emplace(engine);
    engine.insertValues("Other", std::vector<std::string>{"kept", "1"});
    State before = stateOf(engine);
    {
      LineUndo line(engine);
      engine.storeCommands("refused");
      engine.insertValues("Other", std::vector<std::string>{"refused", "2"});
      engine.createTable(makeRelation("Made", {"A"}));
      engine.deleteRelation("Twin");
      line.rollBack();
    }
    EXPECT_EQ(stateOf(engine), before) << enclosed;
    if (!statement) continue;
    statement->rollBack();
    EXPECT_EQ(stateOf(engine), start);
  }
}

// Each statement holds a relation of 4 KB taken out of the catalogue.
TEST(UndoHistoryBudgetTest, LetsGoOfTheOldestPastItsBudget) {
  UndoHistory history(10000);
  for (int i = 0; i < 3; ++i) {
    UndoJournal journal;
    journal.start();
    journal.makeRoomForRemovals(1);
    journal.removed(0, makeRelation(numbered("R", i), {"A"}, {{std::string(4000, 'x')}}));
    history.keep(std::move(journal), 0, 0, numbered("CLOSE R", i));
  }
  EXPECT_TRUE(history.trimmed());
  EXPECT_EQ(history.takeNewest().line, "CLOSE R2");
  EXPECT_EQ(history.takeNewest().line, "CLOSE R1");
  EXPECT_TRUE(history.empty());
  // One statement larger than the budget is not kept at all; a long line is quoted short.
  UndoJournal journal;
  journal.start();
  journal.makeRoomForRemovals(1);
  journal.removed(0, makeRelation("Big", {"A"}, {{std::string(20000, 'x')}}));
  history.keep(std::move(journal), 0, 0, std::string(1000, 'L'));
  EXPECT_TRUE(history.empty());
  history.keep(UndoJournal{}, 0, 0, std::string(1000, 'L'));
  EXPECT_LT(history.takeNewest().line.size(), 200u);
}

// UNDO's share is a tenth of the smallest of the machine's memory and the process's limits:
// closed relations of 40 KB each outgrow a tenth of a 1 MB limit on addresses or data, not of
// the machine.
TEST(UndoHistoryBudgetTest, TheShareIsOfTheSmallestLimit) {
  for (double FakeMachine::*limit : {&FakeMachine::addressSpace, &FakeMachine::data}) {
    FakeMachine machine;
    machine.physical = 4e9;
    machine.*limit = 1 << 20;
    DBEngine engine(machine);
    for (int i = 0; i < 5; ++i) {
      engine.createTable(makeRelation(numbered("R", i), {"A"}, {{std::string(40000, 'x')}}));
      UndoScope scope(engine);
      engine.deleteRelation(numbered("R", i));
      scope.keep(numbered("CLOSE R", i));
    }
    EXPECT_TRUE(engine.history().trimmed());
    EXPECT_EQ(engine.history().size(), 2u);
    EXPECT_EQ(engine.undoKept(), "CLOSE R4");
  }
}

// A raised flag stops each long operator, on the calling thread or on every core; a lowered one
// lets it run to the end.
TEST(CancellationTest, ARaisedFlagStopsTheOperatorsLoops) {
  for (int size : {10000, 200000}) {
    DBEngine engine;
    std::vector<Tuple> rows;
    for (int i = 0; i < size; ++i) rows.push_back({numbered("v", i)});
    Relation big = makeRelation("Big", {"A"}, rows);
    Relation other = makeRelation("Big", {"A"}, {{"w"}});
    cancellation::requested = 1;
    EXPECT_THROW(engine.crossProduct(big, other), StatementCancelled) << size;
    EXPECT_THROW(engine.setUnion(big, other), StatementCancelled) << size;
    EXPECT_THROW(engine.setDiff(big, other), StatementCancelled) << size;
    EXPECT_THROW(engine.compareTuples(big, other, 20), StatementCancelled) << size;
    EXPECT_THROW(engine.compareTuples(other, big, 20), StatementCancelled) << size;
    EXPECT_THROW(engine.selection("A", "v7", big), StatementCancelled) << size;
    bool displayStopped = false;
    captureOutput([&] {
      try {
        big.display();
      } catch (const StatementCancelled&) {
        displayStopped = true;
      }
    });
    EXPECT_TRUE(displayStopped) << size;
    cancellation::requested = 0;
    EXPECT_EQ(engine.crossProduct(big, other).tupleCount(), static_cast<std::size_t>(size));
    EXPECT_EQ(engine.selection("A", "v7", big).tupleCount(), 1u) << size;
  }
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

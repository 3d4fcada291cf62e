#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/catalogue.h"
#include "engine/command_log.h"
#include "engine/comparison.h"
#include "engine/memory_budget.h"
#include "engine/operators.h"
#include "engine/undo_history.h"
#include "engine/undo_journal.h"
#include "table/relation.h"

// The file SAVE NAME ; writes and OPEN NAME ; replays: NAME followed by kSaveFileSuffix.
inline constexpr std::string_view kSaveFileSuffix = ".txt";
inline std::string saveFileName(std::string_view name) {
  return std::string(name).append(kSaveFileSuffix);
}

// The one database of a run: the catalogue of stored relations, in order of addition, and the
// command log of every statement line received. Names need not be unique; lookups answer with
// the earliest-added relation of a name; what a statement on a name costs depends on that name's
// relations alone. The relational operators build new relations and touch neither the catalogue
// nor the log.
class DBEngine {
 public:
  // Sized by `machine`: its memory bounds every statement and UNDO's share.
  explicit DBEngine(const Machine& machine = ::machine());
  DBEngine(const DBEngine&) = delete;
  DBEngine& operator=(const DBEngine&) = delete;

  // Catalogue and command log.
  void createTable(std::string name, std::vector<Attribute> attributes);
  void createTable(Relation relation);
  // Adds the values as one tuple to every relation of that name; when one of them cannot take
  // it, none does.
  template <typename Values>
  void insertValues(std::string_view name, const Values& values);
  // Appends every tuple of `source` to every relation of that name; one that has another
  // column count prints the sizes message once for each tuple and is left unchanged.
  void insertRelation(std::string_view name, const Relation& source);
  // Stores a copy of the line. REQUIRES: the line holds no line feed. A line that the memory
  // left cannot hold is refused.
  void storeCommands(std::string_view line);
  const CommandLog& commands() const { return commands_; }
  // What the stored relations' values and the command log take in memory.
  std::size_t memoryBytes() const;
  // Removes every relation of that name; the others keep their order.
  void deleteRelation(std::string_view name);
  // The name of each stored relation, in catalogue order (a shared name once per relation);
  // copies no tuples.
  std::vector<std::string> relationNames() const;
  // The catalogue in place, in order of addition.
  const Catalogue& relations() const { return catalogue_; }
  bool isRelation(std::string_view name) const { return findRelation(name) != nullptr; }
  // The earliest-added relation of that name, in place. When there is none, prints
  // "FAILURE TO FIND: could not locate a Relation with this name." and yields the first
  // relation of the catalogue, or an empty relation when the catalogue is empty.
  // REQUIRES: the caller leaves the relation's name as it is; the catalogue is indexed by it.
  Relation& getTableFromName(std::string_view name);
  // The earliest-added relation of that name, or nullptr; prints nothing.
  const Relation* findRelation(std::string_view name) const;

  // Takes back the newest statement the history keeps, whole: its changes to the catalogue and
  // to the command log. Returns its line, shortened to quote it; nothing when none is left.
  std::optional<std::string> undoKept();
  // True when the earliest-added relation of that name was stored by the newest statement that
  // the history keeps.
  bool madeByLatestKept(std::string_view name) const;
  // What the history keeps: a share of the process's memory at most, the oldest let go first,
  // and all of it, oldest first, as a statement needs the memory.
  const UndoHistory& history() const { return history_; }
  // A SAVE has written every statement kept.
  void markSaved() { history_.markSaved(); }
  // The statement running replays a file: what it makes, the file holds.
  void markFromFile() { fromFile_ = true; }
  // The names that statements kept at a terminal have closed in this run (the first thousand).
  const std::set<std::string, std::less<>>& closedInRun() const { return closedInRun_; }

  // Relational operators (engine/operators.h), asking this database's budget.
  Relation projection(const std::vector<std::string_view>& names, const Relation& relation,
                      std::vector<std::string_view>* skipped = nullptr) {
    return ::projection(budget_, names, relation, skipped);
  }
  Relation rename(const std::vector<std::string_view>& names, const Relation& relation) {
    return ::rename(budget_, names, relation);
  }
  Relation rename(const std::vector<std::string_view>& names, Relation&& relation) {
    return ::rename(names, std::move(relation));
  }
  Relation copyOf(const Relation& relation) { return ::copyOf(budget_, relation); }
  Relation setUnion(const Relation& first, const Relation& second) {
    return ::setUnion(budget_, first, second);
  }
  Relation setDiff(const Relation& first, const Relation& second) {
    return ::setDiff(budget_, first, second);
  }
  Relation crossProduct(const Relation& first, const Relation& second) {
    return ::crossProduct(budget_, first, second);
  }
  // Two relations' tuples compared (engine/comparison.h), asking this database's budget.
  TupleComparison compareTuples(const Relation& first, const Relation& second,
                                std::size_t listed) const {
    return ::compareTuples(budget_, first, second, listed);
  }
  // The results of one condition's chain, held to this database's budget.
  ConditionResults conditionResults() const { return ConditionResults(budget_); }
  // What the stored relations hold in memory; kept up to date as they change.
  double catalogueBytes() const { return catalogue_.storageBytes(); }

  // Save files: the command log less its last line and its SAVE, SHOW, OPEN and CLOSE lines,
  // written to NAME.txt; the file is replaced whole or not at all. False when it could not be.
  // `statements`, when given, is set to the number of statements written; `torn`, after a
  // failure, to what the file lost when it was left torn (AtomicFile::torn()).
  bool save(std::string_view name, std::size_t* statements = nullptr,
            std::string* torn = nullptr) const;

  // The model's interface beyond what the program uses; nothing in the program calls these.
  // A relation with that name and no columns.
  void createTable(std::string name);
  // A copy of the catalogue.
  std::vector<Relation> getRelations() const;
  // The tuples of `relation` whose value in `attribute` equals `value` (equality()).
  Relation selection(std::string_view attribute, std::string_view value, const Relation& relation);
  // Every line of the log, to savefile.txt.
  bool save() const;
  // False for the SHOW, OPEN, SAVE and CLOSE lines, which a save file leaves out.
  static bool keptBySave(std::string_view line);

 private:
  friend class UndoScope;
  friend class LineUndo;
  // Undo of a statement (UndoScope). From beginUndoable() on, every change to the catalogue and
  // the command log is noted; undo() puts both back as they were then, and endUndoable()
  // forgets the notes. Outside, nothing is noted.
  void beginUndoable();
  void undo();
  void endUndoable();
  // Ends the statement as endUndoable() does, but keeps its notes in the history, for
  // undoKept() to take it back later, when it changed the catalogue or logged a line that a
  // save file holds; `line` is the statement as typed.
  // True when it kept them.
  bool keepUndoable(std::string_view line);
  // Takes the newest line out of the command log, when the statement logged one, and keeps the
  // rest of what it did: the line that failed, and no line before the statement.
  void forgetNewestLine();
  // Takes the statement's line out of the command log when that line is all it did: a refused
  // statement. A replay refused halfway keeps what it replayed.
  void forgetLoneLine();
  // Lets go of the oldest statement the history keeps, for memory a statement needs; false
  // when it keeps none.
  bool giveBackOldestKept();
  // Before a tuple of `bytes` bytes goes into `relation`: its columns grow by doubling, and the
  // copy a doubling makes is asked for each time the tuple count reaches a power of two, or
  // when the values are large.
  void askForGrowth(const Relation& relation, double bytes) const;

  Catalogue catalogue_;
  CommandLog commands_;
  UndoJournal journal_;
  UndoHistory history_;
  std::size_t commandsBeforeUndoable_ = 0;
  std::size_t slotsBeforeUndoable_ = 0;
  bool fromFile_ = false;  // of the statement running (markFromFile())
  std::set<std::string, std::less<>> closedInRun_;
  MemoryBudget budget_;
  Relation missing_{""};  // stands in for a lookup on an empty catalogue
};

// The undo of one statement: from its start on, every change to the catalogue and the command
// log is noted before it is made; finish() settles what the statement keeps by how it ended,
// and the end of the scope forgets the notes. REQUIRES: one scope at a time on an engine.
class UndoScope {
 public:
  explicit UndoScope(DBEngine& engine) : engine_(engine) { engine_.beginUndoable(); }
  ~UndoScope() { engine_.endUndoable(); }
  UndoScope(const UndoScope&) = delete;
  UndoScope& operator=(const UndoScope&) = delete;

  // What the statement, typed as `line`, keeps now that it ended with `outcome` (the table in
  // db_engine.cpp): the log keeps only what the database is made of, so neither a refused, an
  // abandoned nor a cancelled statement stays in it, nor an EXIT, which a person may be kept
  // from; a cancelled statement is undone whole. True when UNDO can take it back.
  bool finish(Outcome outcome, std::string_view line);

  // Puts the catalogue and the log back as they were at the start.
  void rollBack() { engine_.undo(); }
  // Keeps what the statement did in the engine's history, for UNDO to take back (undoKept()),
  // when it changed anything; true when it did.
  bool keep(std::string_view line) { return engine_.keepUndoable(line); }

 private:
  DBEngine& engine_;
};

// The undo of one line of whatever statement runs, a line of a replay too: its changes are noted
// among the enclosing statement's, or in notes of its own when no statement is noted (a piped
// run), and rollBack() takes back the line's changes to the catalogue and the log alone.
class LineUndo {
 public:
  explicit LineUndo(DBEngine& engine);
  void rollBack();

 private:
  DBEngine& engine_;
  std::optional<UndoScope> own_;
  UndoJournal::Mark mark_;
  std::size_t commands_ = 0;
};

template <typename Values>
void DBEngine::insertValues(std::string_view name, const Values& values) {
  double bytes = 0;
  for (const auto& value : values) bytes += static_cast<double>(std::string_view(value).size());
  // Every relation of the name is checked, noted and given room before any grows, so that a
  // refusal, or a shortage of memory, leaves them all as they were.
  std::optional<std::size_t> first = catalogue_.firstSlot(name);
  if (!first) return;
  std::size_t relations = 0;
  catalogue_.forEachSlotOfName(*first, [&](std::size_t, const Relation& relation) {
    askForGrowth(relation, bytes);
    ++relations;
  });
  // A lone relation's insert makes its own room before it grows; no other can grow first.
  bool roomFirst = relations > 1;
  catalogue_.forEachSlotOfName(*first, [&](std::size_t slot, const Relation& relation) {
    journal_.growing(slot, relation);
    if (roomFirst) catalogue_.change(slot, [&](Relation& room) { room.makeRoomFor(values); });
  });
  catalogue_.forEachSlotOfName(*first, [&](std::size_t slot, const Relation&) {
    catalogue_.change(slot, [&](Relation& relation) { relation.insertTuple(values); });
  });
}

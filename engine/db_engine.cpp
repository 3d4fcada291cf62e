/*
 * Carries each statement's changes into the catalogue and the command log, with notes in a journal
 * by which they can be taken back. A statement runs between beginUndoable() and endUndoable(), and
 * finish() first trims the log by outcome, then offers what is left to the history. From there
 * undoKept() plays the notes back, newest statement first. The notes name relations by slot, so
 * the catalogue holds its places for as long as the journal or the history has notes. The budget
 * may call back in the middle of a statement to have old history let go.
 */
#include "engine/db_engine.h"

#include <unistd.h>

#include <utility>

#include "base/cancellation.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/output.h"
#include "engine/condition.h"
#include "engine/memory_budget.h"
#include "engine/tuple_index.h"

namespace {

// UNDO may hold this share of the process's memory; more, and the oldest statements go.
constexpr double kHistoryShare = 0.1;

}  // namespace

// The callbacks read the catalogue, the log and the history through `this`; those members are
// declared before budget_, so they exist by the time it is built.
DBEngine::DBEngine(const Machine& machine)
    : history_(processMemory(machine) * kHistoryShare),
      budget_(
          machine,
          [this] { return catalogueBytes() + static_cast<double>(commands_.memoryBytes()); },
          UndoMemory{[this] { return history_.bytes(); },
                     [this] { return giveBackOldestKept(); }}) {}

void DBEngine::createTable(std::string name) { createTable(Relation(std::move(name))); }

void DBEngine::createTable(std::string name, std::vector<Attribute> attributes) {
  createTable(Relation(std::move(name), std::move(attributes)));
}

void DBEngine::createTable(Relation relation) {
  // The slot count before the add is the slot the new relation will take, hence the note comes
  // first.
  journal_.adding(catalogue_.slotCount());
  catalogue_.add(std::move(relation));
}

std::vector<std::string> DBEngine::relationNames() const {
  std::vector<std::string> names;
  names.reserve(catalogue_.size());
  catalogue_.forEach([&](const Relation& relation) { names.push_back(relation.tableName()); });
  return names;
}

std::vector<Relation> DBEngine::getRelations() const {
  std::vector<Relation> relations;
  relations.reserve(catalogue_.size());
  catalogue_.forEach([&](const Relation& relation) { relations.push_back(relation); });
  return relations;
}

std::size_t DBEngine::memoryBytes() const {
  return static_cast<std::size_t>(catalogue_.storageBytes()) + commands_.memoryBytes();
}

namespace {

// Appends every tuple of `source`, of as many columns. Room in every column first, so that a
// shortage of memory leaves the relation as it was rather than with some columns longer than
// others.
void appendAll(Relation& relation, const Relation& source) {
  std::size_t tuples = source.tupleCount();
  for (std::size_t j = 0; j < source.attributes().size(); ++j)
    relation.attribute(j).reserveMore(tuples, source.attribute(j).valueBytes());
  for (std::size_t j = 0; j < source.attributes().size(); ++j) {
    Attribute& into = relation.attribute(j);
    const Attribute& from = source.attribute(j);
    Attribute::CodeMap map;
    cancellation::forEachIndex(tuples, [&](std::size_t i) { into.appendFrom(from, i, map); });
  }
}

}  // namespace

void DBEngine::insertRelation(std::string_view name, const Relation& source) {
  std::size_t tuples = source.tupleCount();
  // Each relation of the name may move to columns that hold both while the old ones are freed.
  double bytes = 0;
  catalogue_.forEachNamed(name, [&](const Relation& relation) {
    if (relation.getSize() == source.getSize())
      bytes += relation.storageBytes() + source.storageBytes();
  });
  // Asked once for the whole sum, before the first relation changes, so that a refusal leaves them
  // all alone. Two matching relations of 300 and 500 bytes and a source of 100 ask for 400 + 600 =
  // 1000.
  askToBuild(budget_, {.bytes = bytes, .what = "insert"});
  catalogue_.forEachNamedSlot(name, [&](std::size_t slot, const Relation& stored) {
    if (stored.getSize() != source.getSize()) {
      // A source of three tuples prints the message three times, an empty one not at all. The
      // return ends this relation's turn only; the others of the name still get their tuples.
      for (std::size_t i = 0; i < tuples; ++i) out() << messages::kSizesDoNotMatch;
      return;
    }
    // Noted while the relation still has its old size, so that undo can also cut back an append
    // that stopped partway.
    journal_.growing(slot, stored);
    catalogue_.change(slot, [&](Relation& relation) { appendAll(relation, source); });
  });
}

void DBEngine::deleteRelation(std::string_view name) {
  std::size_t count = 0;
  catalogue_.forEachNamed(name, [&](const Relation&) { ++count; });
  // With no statement noted, nothing could bring the relations back: they are dropped for good and
  // the name is not recorded as closed.
  if (!journal_.active()) {
    catalogue_.remove(name);
    return;
  }
  constexpr std::size_t kMostClosedNames = 1000;
  if (count > 0 && closedInRun_.size() < kMostClosedNames) closedInRun_.emplace(name);
  // Room for every note is made before the first relation leaves the catalogue, so that a shortage
  // shows while all of them are still in place.
  journal_.makeRoomForRemovals(count);
  catalogue_.remove(name, [&](std::size_t slot, Relation&& relation) {
    journal_.removed(slot, std::move(relation));
  });
}

void DBEngine::beginUndoable() {
  journal_.start();
  catalogue_.holdPlaces(true);
  commandsBeforeUndoable_ = commands_.size();
  slotsBeforeUndoable_ = catalogue_.slotCount();
  fromFile_ = false;
}

void DBEngine::undo() {
  journal_.undo(catalogue_);
  catalogue_.holdPlaces(!history_.empty());
  commands_.truncate(commandsBeforeUndoable_);
}

void DBEngine::endUndoable() {
  journal_.stop();
  // The slots that the history's notes name stay as they are until it lets go of them.
  catalogue_.holdPlaces(!history_.empty());
}

bool DBEngine::keepUndoable(std::string_view line) {
  // UNDO itself shortens the log it began with.
  std::size_t logged = commands_.size() - std::min(commands_.size(), commandsBeforeUndoable_);
  // A lone logged line counts only when a save file would hold it: a SHOW that changed no relation
  // leaves nothing to keep. Two lines or more count whatever they say.
  bool changed = !journal_.empty() || logged > 1 || (logged == 1 && keptBySave(line));
  if (changed)
    history_.keep(std::exchange(journal_, UndoJournal{}), commandsBeforeUndoable_,
                  slotsBeforeUndoable_, line, fromFile_);
  // Comes after the history has taken the notes, since whether the slots stay held depends on the
  // history being empty.
  endUndoable();
  return changed;
}

// The mark is taken once a journal is surely running. Inside another statement it falls after the
// notes already made, and rollBack() stops there.
LineUndo::LineUndo(DBEngine& engine) : engine_(engine) {
  if (!engine.journal_.active()) own_.emplace(engine);
  mark_ = engine.journal_.mark();
  commands_ = engine.commands_.size();
}

void LineUndo::rollBack() {
  engine_.journal_.undoTo(engine_.catalogue_, mark_);
  engine_.commands_.truncate(commands_);
}

bool DBEngine::giveBackOldestKept() {
  if (!history_.letGoOldest()) return false;
  // A statement running keeps its own notes' slots held.
  if (!journal_.active()) catalogue_.holdPlaces(!history_.empty());
  return true;
}

// New relations take slots from the count at the statement's start: if that was 5, slot 5 or later
// is the statement's own and slot 2 is older.
bool DBEngine::madeByLatestKept(std::string_view name) const {
  std::optional<std::size_t> slot = catalogue_.firstSlot(name);
  return slot && !history_.empty() && *slot >= history_.newest().slotsBefore;
}

std::optional<std::string> DBEngine::undoKept() {
  if (history_.empty()) return std::nullopt;
  UndoHistory::Step step = history_.takeNewest();
  step.journal.undo(catalogue_);
  commands_.truncate(step.commandsBefore);
  // Only after the notes are played back may the slots be released, as the notes find their
  // relations by slot.
  catalogue_.holdPlaces(!history_.empty());
  return std::move(step.line);
}

const Relation* DBEngine::findRelation(std::string_view name) const {
  return catalogue_.first(name);
}

Relation& DBEngine::getTableFromName(std::string_view name) {
  if (Relation* found = catalogue_.first(name)) return *found;
  out() << messages::kRelationNotFound;
  if (Relation* first = catalogue_.front()) return *first;
  missing_ = Relation("");
  return missing_;
}

Relation DBEngine::selection(std::string_view attribute, std::string_view value,
                             const Relation& relation) {
  return equality(attribute, value, relation);
}

void DBEngine::askForGrowth(const Relation& relation, double bytes) const {
  constexpr std::size_t kSmall = 1 << 10;
  constexpr double kLargeValues = 1 << 20;
  std::size_t tuples = relation.tupleCount();
  // A power of two shares no bit with the number below it: 1024 & 1023 is 0, while 1025 & 1024 is
  // not. Below 1024 tuples only values of 1 MiB or more are asked for.
  bool doubling = tuples >= kSmall && (tuples & (tuples - 1)) == 0;
  if (doubling || bytes >= kLargeValues)
    askToBuild(budget_, {.bytes = relation.storageBytes() + bytes, .what = "insert"});
}

void DBEngine::storeCommands(std::string_view line) {
  budget_.ask({.bytes = static_cast<double>(line.size())});
  commands_.append(line);
}

void DBEngine::forgetNewestLine() {
  if (commands_.size() > commandsBeforeUndoable_) commands_.truncate(commands_.size() - 1);
}

void DBEngine::forgetLoneLine() {
  if (journal_.empty() && commands_.size() == commandsBeforeUndoable_ + 1) forgetNewestLine();
}

namespace {

// What a statement keeps by how it ended.
enum class LogKeeps { kAll, kAllButNewestLine, kAllButALoneLine, kNothing };
struct Ending {
  LogKeeps log;
  bool undoable;  // kept for UNDO, when it changed anything
};
constexpr Ending endingOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return {LogKeeps::kAll, true};
    case Outcome::kRejected:
    case Outcome::kOutOfMemory:
      return {LogKeeps::kAllButALoneLine, true};
    case Outcome::kFatal:
      return {LogKeeps::kAllButNewestLine, true};
    case Outcome::kExit:
      return {LogKeeps::kAllButNewestLine, false};
    case Outcome::kCancelled:
      return {LogKeeps::kNothing, false};
  }
  return {LogKeeps::kAll, true};
}

}  // namespace

// The log is trimmed before keep() looks at it. A refused statement that began at 10 lines and
// logged its own goes from 11 back to 10; with no other change, nothing is kept and the answer is
// false.
bool UndoScope::finish(Outcome outcome, std::string_view line) {
  Ending ending = endingOf(outcome);
  switch (ending.log) {
    case LogKeeps::kAll:
      break;
    case LogKeeps::kAllButNewestLine:
      engine_.forgetNewestLine();
      break;
    case LogKeeps::kAllButALoneLine:
      engine_.forgetLoneLine();
      break;
    case LogKeeps::kNothing:
      rollBack();
      break;
  }
  return ending.undoable && keep(line);
}

#include "engine/db_engine.h"

#include <unistd.h>

#include <limits>
#include <unordered_map>
#include <utility>

#include "engine/condition.h"
#include "engine/memory_budget.h"
#include "engine/tuple_index.h"
#include "table/cancellation.h"
#include "table/failure.h"
#include "table/messages.h"
#include "table/output.h"

namespace {

// UNDO may hold this share of the machine's memory; more, and the oldest statements go.
constexpr double kHistoryShare = 0.1;

}  // namespace

DBEngine::DBEngine() : history_(machineMemory() * kHistoryShare) {}

void DBEngine::createTable(std::string name) { createTable(Relation(std::move(name))); }

void DBEngine::createTable(std::string name, std::vector<Attribute> attributes) {
  createTable(Relation(std::move(name), std::move(attributes)));
}

void DBEngine::createTable(Relation relation) {
  double bytes = relation.storageBytes();
  journal_.adding(catalogue_.slotCount());
  catalogue_.add(std::move(relation));
  catalogueBytes_ += bytes;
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
  return static_cast<std::size_t>(catalogueBytes_) + commands_.memoryBytes();
}

void DBEngine::insertRelation(std::string_view name, const Relation& source) {
  std::size_t tuples = source.tupleCount();
  // Each relation of the name may move to columns that hold both while the old ones are freed.
  double bytes = 0;
  catalogue_.forEachNamed(name, [&](const Relation& relation) {
    if (relation.getSize() == source.getSize())
      bytes += relation.storageBytes() + source.storageBytes();
  });
  checkResultFits(bytes, 0, "insert");
  catalogue_.forEachNamedSlot(name, [&](std::size_t slot, Relation& relation) {
    if (relation.getSize() != source.getSize()) {
      for (std::size_t i = 0; i < tuples; ++i) out() << messages::kSizesDoNotMatch;
      return;
    }
    journal_.growing(slot, relation);
    // Room in every column first, so that a shortage of memory leaves the relation as it was
    // rather than with some columns longer than others.
    for (std::size_t j = 0; j < source.attributes().size(); ++j)
      relation.attribute(j).reserveMore(tuples, source.attribute(j).valueBytes());
    double before = relation.storageBytes();
    for (std::size_t j = 0; j < source.attributes().size(); ++j) {
      Attribute& into = relation.attribute(j);
      const Attribute& from = source.attribute(j);
      cancellation::forEachIndex(tuples, [&](std::size_t i) { into.addCell(from.cell(i)); });
    }
    catalogueBytes_ += relation.storageBytes() - before;
  });
}

void DBEngine::deleteRelation(std::string_view name) {
  std::size_t count = 0;
  catalogue_.forEachNamed(name, [&](const Relation& relation) {
    catalogueBytes_ -= relation.storageBytes();
    ++count;
  });
  if (!journal_.active()) {
    catalogue_.remove(name);
    return;
  }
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
}

void DBEngine::undo() {
  catalogueBytes_ += journal_.undo(catalogue_);
  catalogue_.holdPlaces(!history_.empty());
  commands_.truncate(commandsBeforeUndoable_);
}

void DBEngine::endUndoable() {
  journal_.stop();
  // The slots that the history's notes name stay as they are until it lets go of them.
  catalogue_.holdPlaces(!history_.empty());
}

void DBEngine::keepUndoable(std::string_view line) {
  std::size_t logged = commands_.size() - commandsBeforeUndoable_;
  if (journal_.empty() && (logged == 0 || (logged == 1 && !keptBySave(line)))) return endUndoable();
  history_.keep(std::exchange(journal_, UndoJournal{}), commandsBeforeUndoable_,
                slotsBeforeUndoable_, line);
  endUndoable();
}

bool DBEngine::madeByLatestKept(std::string_view name) const {
  std::optional<std::size_t> slot = catalogue_.firstSlot(name);
  return slot && !history_.empty() && *slot >= history_.newest().slotsBefore;
}

std::optional<std::string> DBEngine::undoKept() {
  if (history_.empty()) return std::nullopt;
  UndoHistory::Step step = history_.takeNewest();
  catalogueBytes_ += step.journal.undo(catalogue_);
  commands_.truncate(step.commandsBefore);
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

Relation DBEngine::rename(const std::vector<std::string_view>& names, Relation relation) {
  if (names.size() != relation.attributes().size())
    throw FatalError(std::string(messages::kRenameCount));
  for (std::size_t i = 0; i < names.size(); ++i)
    relation.attribute(i).setName(std::string(names[i]));
  return relation;
}

namespace {

// A tuple index keeps its slots at most half full, 8 bytes each.
constexpr double kIndexBytesPerTuple = 32;

// Union and difference refuse operands whose column names differ and give back the first.
bool refusedAsIncompatible(const Relation& first, const Relation& second, std::string_view verb) {
  if (first.sameAttributeNames(second)) return false;
  out() << messages::notUnionCompatible(verb);
  return true;
}

}  // namespace

Relation DBEngine::setUnion(const Relation& first, const Relation& second) {
  if (refusedAsIncompatible(first, second, "union")) return first;
  double tuples = static_cast<double>(first.tupleCount() + second.tupleCount());
  checkResultFits(first.storageBytes() + second.storageBytes() + kIndexBytesPerTuple * tuples,
                  tuples, "union");
  Relation result = first;
  result.setTableName(std::string(messages::kResultName));
  // Room for every tuple of both, so that appending never copies what is there.
  for (std::size_t j = 0; j < result.attributes().size(); ++j)
    result.attribute(j).reserve(first.tupleCount() + second.tupleCount(),
                                first.attribute(j).valueBytes() + second.attribute(j).valueBytes());
  TupleIndex seen(result, first.tupleCount() + second.tupleCount());
  seen.insertAll();
  seen.forEachHashed(second, [&](std::size_t i, std::uint64_t hash) {
    if (seen.insertIfAbsent(second, i, hash, result.tupleCount()))
      result.appendTupleFrom(second, i);
  });
  return result;
}

Relation DBEngine::setDiff(const Relation& first, const Relation& second) {
  if (refusedAsIncompatible(first, second, "diff")) return first;
  checkResultFits(first.storageBytes() +
                      kIndexBytesPerTuple * static_cast<double>(second.tupleCount()) +
                      static_cast<double>(first.tupleCount()),
                  0, "difference");
  TupleIndex removed(second, second.tupleCount());
  removed.insertAll();
  TupleMask keep(first.tupleCount());
  removed.forEachHashed(first, [&](std::size_t i, std::uint64_t hash) {
    keep[i] = !removed.contains(first, i, hash);
  });
  return first.keptTuples(keep, std::string(messages::kResultName));
}

// A result larger than the machine could ever hold is refused as such; one that fits the machine
// but not what is left of it, after the catalogue, the log and everything else the process holds,
// is refused for want of memory.
void DBEngine::checkResultFits(double bytes, double tuples, std::string_view what,
                               double built) const {
  if (bytes > machineMemory() / 2 || tuples > INT32_MAX)
    throw StatementRejected(messages::resultTooLarge(what));
  checkRoomFor(bytes - built);
}

void DBEngine::checkRoomFor(double bytes) const {
  // Measuring costs a read of /proc, more than most statements cost: requests are let through
  // unmeasured until they add up to a megabyte, which the budget's reserve covers.
  constexpr double kMeasureEvery = 1 << 20;
  unmeasuredBytes_ += std::max(bytes, 0.0);
  if (unmeasuredBytes_ < kMeasureEvery) return;
  unmeasuredBytes_ = 0;
  if (bytes > memoryLeft(catalogueBytes() + static_cast<double>(commands_.memoryBytes())))
    throw OutOfMemory{};
}

void DBEngine::checkGrowthFits(const Relation& relation, double bytes) const {
  constexpr std::size_t kSmall = 1 << 10;
  constexpr double kLargeValues = 1 << 20;
  std::size_t tuples = relation.tupleCount();
  bool doubling = tuples >= kSmall && (tuples & (tuples - 1)) == 0;
  if (doubling || bytes >= kLargeValues)
    checkResultFits(relation.storageBytes() + bytes, 0, "insert");
}

void DBEngine::storeCommands(std::string_view line) {
  checkRoomFor(static_cast<double>(line.size()));
  commands_.append(line);
}

Relation DBEngine::projection(const std::vector<std::string_view>& names, const Relation& relation,
                              std::vector<std::string_view>* skipped) {
  // The columns of each name, in their order, through an index: the first of the name, then
  // each one's next of the same name.
  const std::vector<Attribute>& all = relation.attributes();
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::unordered_map<std::string_view, std::size_t> firstNamed;
  std::vector<std::size_t> nextNamed(all.size(), kNone);
  firstNamed.reserve(all.size());
  for (std::size_t i = all.size(); i-- > 0;) {
    auto [entry, added] = firstNamed.try_emplace(all[i].name(), i);
    if (!added) nextNamed[i] = std::exchange(entry->second, i);
  }
  std::vector<const Attribute*> picked;
  double bytes = 0;
  for (std::string_view name : names) {
    std::size_t before = picked.size();
    auto named = firstNamed.find(name);
    for (std::size_t i = named == firstNamed.end() ? kNone : named->second; i != kNone;
         i = nextNamed[i]) {
      picked.push_back(&all[i]);
      bytes += all[i].storageBytes();
    }
    if (picked.size() == before && name != "," && skipped != nullptr) skipped->push_back(name);
  }
  checkResultFits(bytes, 0, "projection");
  std::vector<Attribute> columns;
  columns.reserve(picked.size());
  for (const Attribute* column : picked) columns.push_back(*column);
  return Relation(relation.tableName() + std::string(messages::kProjectionSuffix),
                  std::move(columns));
}

Relation DBEngine::crossProduct(const Relation& first, const Relation& second) {
  std::size_t n1 = first.tupleCount();
  std::size_t n2 = second.tupleCount();
  double bytes = 0;
  for (const Attribute& column : first.attributes()) bytes += n2 * column.storageBytes();
  for (const Attribute& column : second.attributes()) bytes += n1 * column.storageBytes();
  checkResultFits(bytes, static_cast<double>(n1) * static_cast<double>(n2), "cross product");
  std::vector<Attribute> columns;
  columns.reserve(first.attributes().size() + second.attributes().size());
  for (const Attribute& from : first.attributes()) {
    Attribute& into = columns.emplace_back(from.emptyCopy());
    into.reserve(n1 * n2, from.valueBytes() * n2);
    for (std::size_t a = 0; a < n1; ++a) {
      std::string_view cell = from.cell(a);
      cancellation::forEachIndex(n2, [&](std::size_t) { into.addCell(cell); });
    }
  }
  for (const Attribute& from : second.attributes()) {
    Attribute& into = columns.emplace_back(from.emptyCopy());
    into.reserve(n1 * n2, from.valueBytes() * n1);
    for (std::size_t a = 0; a < n1; ++a)
      cancellation::forEachIndex(n2, [&](std::size_t b) { into.addCell(from.cell(b)); });
  }
  return Relation(std::string(messages::kResultName), std::move(columns));
}

/*
 * Keeps a stack of notes on catalogue changes and unwinds it to take them back. A note in changes_
 * may rest on a side stack: value counts in counts_ for a growth, the relation itself in removed_
 * for a removal. undoTo() pops from the end, so these stacks must stay in step.
 */
#include "engine/undo_journal.h"

#include <algorithm>

void UndoJournal::start() {
  stop();
  active_ = true;
}

void UndoJournal::stop() {
  active_ = false;
  marked_ = 0;
  changes_.clear();
  counts_.clear();
  removed_.clear();
}

void UndoJournal::adding(std::size_t index) {
  if (active_) changes_.push_back({Change::Kind::kAdded, index, 0});
}

void UndoJournal::growing(std::size_t index, const Relation& relation) {
  if (!active_) return;
  // A replay of many INSERTs into one relation notes its first growth alone.
  if (changes_.size() > marked_ && changes_.back().kind == Change::Kind::kGrown &&
      changes_.back().index == index)
    return;
  // With two columns of 5 values and 4 entries already in counts_, firstCount is 4 and 5, 5 are
  // appended; undoTo() later cuts column j to counts_[4 + j].
  changes_.push_back({Change::Kind::kGrown, index, counts_.size()});
  for (const Attribute& column : relation.attributes()) counts_.push_back(column.valueCount());
}

namespace {

// Room for `count` more, grown by doubling: a replay that removes relations one at a time costs
// what its removals do, not their square.
template <typename T>
void makeRoom(std::vector<T>& notes, std::size_t count) {
  std::size_t needed = notes.size() + count;
  // With 8 notes in a capacity of 8, one more reserves 16, not 9.
  if (needed > notes.capacity()) notes.reserve(std::max(needed, 2 * notes.capacity()));
}

}  // namespace

void UndoJournal::makeRoomForRemovals(std::size_t count) {
  if (!active_) return;
  makeRoom(changes_, count);
  makeRoom(removed_, count);
}

// Under noexcept, a push_back that failed to allocate would end the program, hence the room made
// beforehand.
void UndoJournal::removed(std::size_t index, Relation relation) noexcept {
  if (!active_) return;
  changes_.push_back({Change::Kind::kRemoved, index, 0});
  removed_.push_back(std::move(relation));
}

void UndoJournal::undo(Catalogue& catalogue) {
  undoTo(catalogue, Mark{});
  stop();
}

UndoJournal::Mark UndoJournal::mark() {
  marked_ = changes_.size();
  return {changes_.size(), counts_.size()};
}

void UndoJournal::undoTo(Catalogue& catalogue, Mark mark) {
  while (changes_.size() > mark.changes) {
    const Change& change = changes_.back();
    switch (change.kind) {
      case Change::Kind::kAdded:
        // When the append failed, the slot at this index does not exist and nothing is removed.
        if (catalogue.slotCount() > change.index) catalogue.removeNewest();
        break;
      case Change::Kind::kGrown:
        catalogue.change(change.index, [&](Relation& relation) {
          for (std::size_t j = 0; j < relation.attributes().size(); ++j)
            relation.attribute(j).truncate(counts_[change.firstCount + j]);
        });
        break;
      case Change::Kind::kRemoved:
        catalogue.restore(change.index, std::move(removed_.back()));
        removed_.pop_back();
        break;
    }
    changes_.pop_back();
  }
  counts_.resize(mark.counts);
  // After going back past the latest mark, marked_ would otherwise exceed the notes left and keep
  // new growths from merging.
  marked_ = std::min(marked_, changes_.size());
}

double UndoJournal::memoryBytes() const {
  double bytes = static_cast<double>(changes_.capacity() * sizeof(Change) +
                                     counts_.capacity() * sizeof(std::size_t) +
                                     removed_.capacity() * sizeof(Relation));
  for (const Relation& relation : removed_) bytes += relation.storageBytes();
  return bytes;
}

#pragma once

#include <cstddef>
#include <vector>

#include "engine/catalogue.h"
#include "table/relation.h"

// The changes a statement makes to a catalogue, so that a statement cancelled halfway can be
// undone whole. While inactive nothing is noted, and noting costs one test.
class UndoJournal {
 public:
  bool active() const { return active_; }
  // Begins noting; notes of an earlier statement are forgotten.
  void start();
  // Forgets the notes; nothing is noted until the next start().
  void stop();

  // Before a relation is appended at `index`. An append that then fails leaves a note that
  // undo() passes over.
  void adding(std::size_t index);
  // Before tuples are appended to `relation`, which stands at `index`.
  void growing(std::size_t index, const Relation& relation);
  // Room to note `count` removals, so that noting them cannot fail halfway.
  void makeRoomForRemovals(std::size_t count);
  // A relation taken out of the catalogue from slot `index`. REQUIRES: room was made for it.
  void removed(std::size_t index, Relation relation) noexcept;

  bool empty() const { return changes_.empty(); }
  // What the notes hold in memory, the relations taken out included.
  double memoryBytes() const;

  // Puts the catalogue back as it was at start(), newest change first, and stops.
  void undo(Catalogue& catalogue);

  // A point among the notes, within the statement noted: a line of a replay taken back alone.
  struct Mark {
    std::size_t changes = 0, counts = 0;
  };
  // The point reached; no later note is merged into an earlier one. REQUIRES: active().
  Mark mark();
  // Puts the catalogue back as it was at `mark`, newest change first, and goes on noting.
  void undoTo(Catalogue& catalogue, Mark mark);

 private:
  struct Change {
    enum class Kind { kAdded, kGrown, kRemoved } kind;
    std::size_t index;       // the relation's slot
    std::size_t firstCount;  // kGrown: its columns' value counts start here in counts_
  };
  bool active_ = false;
  std::size_t marked_ = 0;  // notes before it are not merged into
  std::vector<Change> changes_;
  std::vector<std::size_t> counts_;
  std::vector<Relation> removed_;
};

#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "engine/undo_journal.h"

// The statements kept at a terminal, newest last, each with the notes that take it back whole,
// for UNDO to take back one at a time. What they hold stays within a budget of bytes: past it
// the oldest are let go, and older statements can then no longer be taken back.
class UndoHistory {
 public:
  struct Step {
    UndoJournal journal;         // the statement's changes to the catalogue
    std::size_t commandsBefore;  // the command log's line count before the statement
    std::size_t slotsBefore;     // the catalogue's slot count before it
    std::string line;            // the statement, shortened to quote it
    bool unsaved;                // holds what no file saved or opened since holds
  };

  explicit UndoHistory(double mostBytes) : mostBytes_(mostBytes) {}

  // Keeps the statement, whose line is `line`, unsaved unless it came whole from a file (an
  // OPEN); then lets go of the oldest statements while all hold more than the budget, the
  // newest too when it alone holds more.
  void keep(UndoJournal journal, std::size_t commandsBefore, std::size_t slotsBefore,
            std::string_view line, bool fromFile = false);
  bool empty() const { return steps_.empty(); }
  // REQUIRES: !empty().
  const Step& newest() const { return steps_.back(); }
  // The newest statement kept, taken out of the history. REQUIRES: !empty().
  Step takeNewest();
  // Lets go of the oldest statement kept, for room; false when none is kept.
  bool letGoOldest();
  // What the statements kept hold.
  double bytes() const { return bytes_; }
  // Statements kept.
  std::size_t size() const { return steps_.size(); }
  // True once a statement has been let go for room.
  bool trimmed() const { return trimmed_; }
  // The statements of what memory holds that no file holds: kept since the last markSaved()
  // (or the start), not taken back, and not replayed from a file; those let go for room too.
  std::size_t unsaved() const { return unsaved_; }
  void markSaved();

 private:
  static double bytesOf(const Step& step);
  std::deque<Step> steps_;
  double bytes_ = 0;
  double mostBytes_;
  bool trimmed_ = false;
  std::size_t unsaved_ = 0;
};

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
  };

  explicit UndoHistory(double mostBytes) : mostBytes_(mostBytes) {}

  // Keeps the statement, whose line is `line`; then lets go of the oldest statements while
  // all hold more than the budget, the newest too when it alone holds more.
  void keep(UndoJournal journal, std::size_t commandsBefore, std::size_t slotsBefore,
            std::string_view line);
  bool empty() const { return steps_.empty(); }
  // REQUIRES: !empty().
  const Step& newest() const { return steps_.back(); }
  // The newest statement kept, taken out of the history. REQUIRES: !empty().
  Step takeNewest();
  // True once a statement has been let go for room.
  bool trimmed() const { return trimmed_; }
  // Statements kept, and saved ones taken back, since the last markSaved() (or the start).
  std::size_t unsaved() const { return kept_ + takenBack_; }
  void markSaved() { kept_ = takenBack_ = 0; }

 private:
  static double bytesOf(const Step& step);
  std::deque<Step> steps_;
  double bytes_ = 0;
  double mostBytes_;
  bool trimmed_ = false;
  std::size_t kept_ = 0;       // kept since the save, not taken back
  std::size_t takenBack_ = 0;  // saved, then taken back
};

#include "engine/undo_history.h"

#include <utility>

namespace {

// A quote of the statement is all UNDO needs of its line: a generated line of megabytes is
// kept to its first words.
constexpr std::size_t kQuotedBytes = 120;

std::string quoted(std::string_view line) {
  if (line.size() <= kQuotedBytes) return std::string(line);
  return std::string(line.substr(0, kQuotedBytes)) + " ...";
}

}  // namespace

double UndoHistory::bytesOf(const Step& step) {
  return step.journal.memoryBytes() + static_cast<double>(sizeof(Step) + step.line.capacity());
}

void UndoHistory::keep(UndoJournal journal, std::size_t commandsBefore, std::size_t slotsBefore,
                       std::string_view line, bool fromFile) {
  steps_.push_back(Step{std::move(journal), commandsBefore, slotsBefore, quoted(line), !fromFile});
  bytes_ += bytesOf(steps_.back());
  if (!fromFile) ++unsaved_;
  while (bytes_ > mostBytes_ && letGoOldest()) {
  }
}

bool UndoHistory::letGoOldest() {
  if (steps_.empty()) return false;
  bytes_ -= bytesOf(steps_.front());
  steps_.pop_front();
  trimmed_ = true;
  if (steps_.empty()) bytes_ = 0;  // no drift from the sums
  return true;
}

UndoHistory::Step UndoHistory::takeNewest() {
  bytes_ -= bytesOf(steps_.back());
  Step step = std::move(steps_.back());
  steps_.pop_back();
  if (steps_.empty()) bytes_ = 0;
  if (step.unsaved) --unsaved_;
  return step;
}

void UndoHistory::markSaved() {
  for (Step& step : steps_) step.unsaved = false;
  unsaved_ = 0;
}

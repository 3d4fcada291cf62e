#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct histeventW;  // HistEventW

// The lines Up and Down recall, held as typed, in bytes: the editor is shown one line at a
// time, made wide as it steps onto it, so that a history of long lines costs what its bytes do.
// Given to the editor as its history (EL_HIST, with `access` and this object).
class RecalledLines {
 public:
  // Adds `line` as the newest unless it is the newest already.
  void add(std::string line);
  std::size_t size() const { return lines_.size(); }

  // The editor's history function: steps to the newest (H_FIRST), the oldest (H_LAST), an older
  // (H_NEXT) or a newer line (H_PREV), or to a numbered one (H_SET, H_CURR); -1 when there is
  // none there or the operation is not one of these. Lines are numbered from 1, oldest first.
  static int access(void* self, histeventW* event, int operation, ...);

 private:
  int show(std::size_t number, histeventW* event);

  std::vector<std::string> lines_;  // oldest first
  std::size_t current_ = 0;         // the number of the line shown; 0 before any
  std::wstring shown_;
};

/*
 * Lets the line editor walk a history kept as bytes. Each request reaches access, which works out
 * a line number, often from current_, and show checks it, widens that line and fills the event.
 */
#include "app/recalled_lines.h"

#include <histedit.h>

#include <cstdarg>

#include "app/typed_text.h"

void RecalledLines::add(std::string line) {
  if (!lines_.empty() && lines_.back() == line) return;
  lines_.push_back(std::move(line));
}

// A number out of range leaves current_ and shown_ alone, so a failed step keeps its place.
// event->str points into shown_, so showing another line invalidates it.
int RecalledLines::show(std::size_t number, HistEventW* event) {
  if (number == 0 || number > lines_.size()) return -1;
  if (number != current_ || shown_.empty()) shown_ = widen(lines_[number - 1]);
  current_ = number;
  event->num = static_cast<int>(number);
  event->str = shown_.c_str();
  return 0;
}

int RecalledLines::access(void* self, HistEventW* event, int operation, ...) {
  RecalledLines& recalled = *static_cast<RecalledLines*>(self);
  std::size_t current = recalled.current_;
  switch (operation) {
    case H_FIRST:
      return recalled.show(recalled.lines_.size(), event);
    case H_LAST:
      return recalled.show(1, event);
    case H_NEXT:
      return current <= 1 ? -1 : recalled.show(current - 1, event);
    case H_PREV:
      return recalled.show(current + 1, event);
    case H_CURR:
      return recalled.show(current, event);
    case H_SET: {
      std::va_list arguments;
      va_start(arguments, operation);
      int number = va_arg(arguments, int);
      va_end(arguments);
      return number <= 0 ? -1 : recalled.show(static_cast<std::size_t>(number), event);
    }
    default:
      return -1;
  }
}

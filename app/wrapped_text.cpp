/*
 * Breaks text to a width in columns, not bytes: wrapped cuts it at its line ends and wrapLine
 * appends each line to one shared output, filling greedily word by word.
 */
#include "app/wrapped_text.h"

#include <algorithm>

#include "base/text_width.h"

namespace {

void wrapLine(std::string_view line, std::size_t width, std::string& out) {
  std::size_t indent = line.find_first_not_of(' ');
  // A line that fits, or holds only blanks, is copied untouched, trailing blanks included.
  if (indent == std::string_view::npos || displayWidth(line) <= width) {
    out.append(line);
    return;
  }
  // Past half the window, a continuation gets no indent of its own.
  std::size_t continuation = indent + 2 <= width / 2 ? indent + 2 : 0;
  std::size_t used = 0;  // columns of the output line so far
  bool wordOnLine = false;
  std::size_t at = 0;
  while (at < line.size()) {
    // A word and the blanks before it.
    std::size_t wordStart = line.find_first_not_of(' ', at);
    // Blanks after the last word of a line being wrapped are dropped.
    if (wordStart == std::string_view::npos) break;
    std::size_t wordEnd = std::min(line.find(' ', wordStart), line.size());
    std::string_view blanks = line.substr(at, wordStart - at);
    std::string_view word = line.substr(wordStart, wordEnd - wordStart);
    std::size_t wordWidth = displayWidth(word);
    // Without wordOnLine, an overlong first word would be preceded by an empty line.
    if (wordOnLine && used + blanks.size() + wordWidth > width) {
      out.push_back('\n');
      out.append(continuation, ' ');
      used = continuation;
      // The break stands in for these blanks.
      blanks = {};
    }
    out.append(blanks).append(word);
    used += blanks.size() + wordWidth;
    wordOnLine = true;
    at = wordEnd;
  }
}

}  // namespace

std::string wrapped(std::string_view text, std::size_t width) {
  if (width == 0) return std::string(text);
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t end = std::min(text.find('\n'), text.size());
    wrapLine(text.substr(0, end), width, out);
    if (end < text.size()) out.push_back('\n');
    // The last line may have no line end to skip, and remove_prefix must not pass the end.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return out;
}

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Control characters as a terminal is to show them rather than obey them: a text from a file
// may otherwise set the window's title, fill the clipboard, clear the screen or hide itself.
// C0 and DEL are shown in caret notation (^[ for ESC, ^I for a tab, ^? for DEL); a C1 control
// (U+0080 to U+009F, in UTF-8) as <U+009B>; a byte from 0x80 to 0x9F that is no part of a
// UTF-8 character as <9B>, and, where the terminal's encoding is not UTF-8, every such byte.
// A line feed stays one, and so does a carriage return right before one.
namespace visible_controls {

// How a terminal reads the bytes it is sent.
enum class Encoding { kUtf8, kBytes };

// True when `text` holds a control that shown() would change.
bool present(std::string_view text, Encoding encoding);
// The text with each control in its visible form.
std::string shown(std::string_view text, Encoding encoding);

// Writes `text` with each control in its visible form, in runs handed to write(string_view).
// Unless `ended`, the bytes at its end that the text after them decides (a carriage return, a
// UTF-8 character not complete yet) are not written: answers how many those are.
template <typename Write>
std::size_t write(std::string_view text, Encoding encoding, bool ended, Write write);

// The visible form of the control at the start of `text`, if it starts with one.
struct Control {
  std::size_t bytes = 0;   // 0: no control starts it (the bytes of a character); see `undecided`
  bool undecided = false;  // what follows the text decides, and none does yet (not `ended`)
  std::size_t plain = 1;   // with no control: the bytes of the character it starts with
  char form[9] = {};
  std::size_t formLength = 0;
};
Control controlAt(std::string_view text, Encoding encoding, bool ended);

// A byte that stands for itself wherever it is: printable ASCII and the line feed.
inline bool plainByte(char c) { return (c >= 0x20 && c < 0x7F) || c == '\n'; }

}  // namespace visible_controls

template <typename Write>
std::size_t visible_controls::write(std::string_view text, Encoding encoding, bool ended,
                                    Write write) {
  std::size_t start = 0, at = 0;
  while (at < text.size()) {
    if (plainByte(text[at])) {
      ++at;
      continue;
    }
    Control control = controlAt(text.substr(at), encoding, ended);
    if (control.undecided) break;
    if (control.bytes == 0) {
      at += control.plain;
      continue;
    }
    write(text.substr(start, at - start));
    write(std::string_view(control.form, control.formLength));
    at += control.bytes;
    start = at;
  }
  write(text.substr(start, at - start));
  return text.size() - at;
}

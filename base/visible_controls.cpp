#include "base/visible_controls.h"

namespace visible_controls {

namespace {

bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The bytes of the UTF-8 character that `text` starts with when it is one, well formed; 0
// when it is not; text.size() + 1 when it would be, were it not cut short by the end.
std::size_t characterLength(std::string_view text) {
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead < 0x80   ? 1
                       : lead < 0xC2 ? 0
                       : lead < 0xE0 ? 2
                       : lead < 0xF0 ? 3
                       : lead < 0xF5 ? 4
                                     : 0;
  // The second byte's range, narrower after E0, ED, F0 and F4 (no overlong form, surrogate or
  // code point past U+10FFFF).
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  for (std::size_t k = 1; k < length; ++k) {
    if (k == text.size()) return text.size() + 1;
    auto c = static_cast<unsigned char>(text[k]);
    if (k == 1 ? c < low || c > high : !continuation(c)) return 0;
  }
  return length;
}

Control written(std::size_t bytes, std::string_view form) {
  Control control;
  control.bytes = bytes;
  form.copy(control.form, form.size());
  control.formLength = form.size();
  return control;
}

constexpr char kHex[] = "0123456789ABCDEF";

Control caret(unsigned char c) {
  char form[2] = {'^', c == 0x7F ? '?' : static_cast<char>(c + 0x40)};
  return written(1, std::string_view(form, 2));
}

// `before`, the byte in two hexadecimal digits and ">".
Control hexadecimal(std::size_t bytes, std::string_view before, unsigned char c) {
  char form[sizeof Control::form];
  std::size_t length = before.copy(form, sizeof form - 3);
  form[length++] = kHex[c >> 4];
  form[length++] = kHex[c & 0xF];
  form[length++] = '>';
  return written(bytes, std::string_view(form, length));
}

}  // namespace

Control controlAt(std::string_view text, Encoding encoding, bool ended) {
  auto c = static_cast<unsigned char>(text[0]);
  Control undecided;
  undecided.undecided = true;
  if (c == '\r' && text.size() == 1 && !ended) return undecided;
  if (c == '\n' || (c == '\r' && text.size() > 1 && text[1] == '\n')) return Control{};
  if (c < 0x20 || c == 0x7F) return caret(c);
  if (c < 0x80) return Control{};
  if (encoding == Encoding::kBytes) return c <= 0x9F ? hexadecimal(1, "<", c) : Control{};
  std::size_t length = characterLength(text);
  if (length > text.size()) {
    if (!ended) return undecided;
    length = 0;
  }
  if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) <= 0x9F)
    return hexadecimal(2, "<U+00", static_cast<unsigned char>(text[1]));
  if (length == 0 && c <= 0x9F) return hexadecimal(1, "<", c);
  Control plain;
  plain.plain = length == 0 ? 1 : length;
  return plain;
}

bool present(std::string_view text, Encoding encoding) {
  for (std::size_t at = 0; at < text.size();) {
    if (plainByte(text[at])) {
      ++at;
      continue;
    }
    Control control = controlAt(text.substr(at), encoding, /*ended=*/true);
    if (control.bytes > 0) return true;
    at += control.plain;
  }
  return false;
}

std::string shown(std::string_view text, Encoding encoding) {
  std::string visible;
  write(text, encoding, /*ended=*/true, [&](std::string_view piece) { visible.append(piece); });
  return visible;
}

}  // namespace visible_controls

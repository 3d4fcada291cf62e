/*
 * Measures and cuts UTF-8 text by terminal columns. Both public measures return early for
 * printable ASCII, where bytes equal columns; otherwise they decode one character at a time and
 * add up its width. A malformed byte decodes with length 1, so the loops always advance.
 */
#include "base/text_width.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>

Utf8Char decodeUtf8(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1, true};
  // Leads 0x80 to 0xc1 get 0: continuation bytes, and leads that could only start overlong forms.
  std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (length == 0 || text.size() < length || lead > 0xf4) return {0, 1, false};
  // Keeps the lead's payload bits: for E2 82 AC the mask is 0x0f, giving 2, then 0x82, then
  // 0x20ac.
  char32_t point = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return {0, 1, false};
    point = point << 6 | (byte(i) & 0x3f);
  }
  // Overlong forms, surrogates and points past the last one start no character.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || (point >= 0xd800 && point < 0xe000) || point > 0x10ffff)
    return {0, 1, false};
  return {point, length, true};
}

namespace {

// The widths the C library knows, under a UTF-8 locale of their own: the program's own locale
// is left as it is.
class Widths {
 public:
  Widths() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
  ~Widths() {
    if (utf8_ != locale_t{}) freelocale(utf8_);
  }
  Widths(const Widths&) = delete;
  Widths& operator=(const Widths&) = delete;

  std::size_t of(char32_t point) const {
    // Answered before wcwidth, whose -1 for a control would become 1 below.
    if (point < 0x20 || (point >= 0x7f && point < 0xa0)) return 0;
    if (point < 0x7f || utf8_ == locale_t{}) return 1;
    // uselocale changes the calling thread only, and the next call but one puts its locale back.
    locale_t before = uselocale(utf8_);
    int width = wcwidth(static_cast<wchar_t>(point));
    uselocale(before);
    return width < 0 ? 1 : static_cast<std::size_t>(width);
  }

 private:
  locale_t utf8_;
};

std::size_t widthOf(const Utf8Char& c) {
  static const Widths widths;
  return c.valid ? widths.of(c.point) : 1;
}

bool isAscii(std::string_view text) {
  // Controls fail the test because they take no column, so size would overstate the width.
  return std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
  });
}

}  // namespace

std::size_t displayWidth(std::string_view text) {
  if (isAscii(text)) return text.size();
  std::size_t width = 0;
  while (!text.empty()) {
    Utf8Char c = decodeUtf8(text);
    width += widthOf(c);
    text.remove_prefix(c.length);
  }
  return width;
}

std::string_view fittingPrefix(std::string_view text, std::size_t columns) {
  if (isAscii(text)) return text.substr(0, columns);
  std::size_t used = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    Utf8Char c = decodeUtf8(text.substr(end));
    std::size_t width = widthOf(c);
    // A zero-width character still passes when the columns are full. With 3 columns and two wide
    // characters, the second would make 4, so the prefix ends after the first, at 2.
    if (used + width > columns) break;
    used += width;
    end += c.length;
  }
  return text.substr(0, end);
}

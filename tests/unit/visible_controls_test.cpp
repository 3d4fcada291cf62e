#include "base/visible_controls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using visible_controls::Encoding;

TEST(VisibleControlsTest, ControlsAreShownAndCharactersKept) {
  struct Case {
    std::string text;
    Encoding encoding;
    std::string shown;
  };
  const Case cases[] = {
      {"a\x1b]0;t\x07z", Encoding::kUtf8, "a^[]0;t^Gz"},
      {std::string("\0\t\x7f", 3), Encoding::kUtf8, "^@^I^?"},
      {"line\r\nnext\rx\n", Encoding::kUtf8, "line\r\nnext^Mx\n"},  // CR LF ends a CSV record
      {"\xc2\x9b"
       "2J \xc2\xa0",
       Encoding::kUtf8, "<U+009B>2J \xc2\xa0"},  // C1, then NBSP kept
      {"\x9b"
       "2J \xe2\x82\xac",
       Encoding::kUtf8, "<9B>2J \xe2\x82\xac"},                      // a stray byte, then €
      {"\xe0\x80\x9b", Encoding::kUtf8, "\xe0<80><9B>"},             // no overlong form
      {"\xe2\x82\xac \x9b", Encoding::kBytes, "\xe2<82>\xac <9B>"},  // 8-bit: every C1 byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visible_controls::shown(c.text, c.encoding), c.shown) << c.shown;
    EXPECT_EQ(visible_controls::present(c.text, c.encoding), c.shown != c.text) << c.shown;
  }
}

// Text written in pieces: what the next piece decides is held back, and shown with it.
TEST(VisibleControlsTest, APieceEndingInsideACharacterWaitsForTheNext) {
  for (std::string text : {"ab\xc2\x9b"
                           "c",
                           "ab\xe2\x82\xac", "ab\r\n", "ab\rc"}) {
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      std::string written;
      auto write = [&](std::string_view piece) { written.append(piece); };
      std::string first = text.substr(0, cut);
      std::size_t kept = visible_controls::write(first, Encoding::kUtf8, false, write);
      visible_controls::write(first.substr(cut - kept) + text.substr(cut), Encoding::kUtf8, true,
                              write);
      EXPECT_EQ(written, visible_controls::shown(text, Encoding::kUtf8)) << cut;
    }
  }
}

}  // namespace

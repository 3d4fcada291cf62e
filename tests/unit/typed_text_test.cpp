#include "app/typed_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// The terminal's encoding for the length of one test.
class InLocale {
 public:
  explicit InLocale(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr)) {
    available_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~InLocale() { std::setlocale(LC_CTYPE, before_.c_str()); }
  bool available() const { return available_; }

 private:
  std::string before_;
  bool available_;
};

// Every byte comes back as typed; a character of the encoding is one character in the editor,
// a byte that starts none is one of its own and never swallows the byte after it.
TEST(TypedTextTest, EveryByteComesBackAsTyped) {
  struct Case {
    const char* locale;
    std::string bytes;
    std::size_t characters;
  };
  const Case cases[] = {
      {"C.UTF-8", "caf\xc3\xa9\xe2\x86\x92x", 6},  // café→x
      {"C.UTF-8", "caf\xe9!", 5},                  // a Latin-1 byte
      {"C.UTF-8", "ab\xe2\x86", 4},                // a character cut short at the end
      {"C.UTF-8", std::string("a\0b", 3), 3},
      {"C.UTF-8", "\xff\xfe\x80", 3},
      {"C", "caf\xc3\xa9\xe2\x86\x92x", 9},  // no multibyte characters: a byte each
  };
  for (const Case& c : cases) {
    InLocale locale(c.locale);
    if (!locale.available()) continue;
    std::wstring wide = widen(c.bytes);
    EXPECT_EQ(wide.size(), c.characters) << c.locale << ": " << c.bytes;
    EXPECT_EQ(narrow(wide), c.bytes) << c.locale;
  }
}

TEST(TypedTextTest, ADecoderWaitsForTheRestOfACharacter) {
  InLocale locale("C.UTF-8");
  if (!locale.available()) GTEST_SKIP() << "no C.UTF-8 locale";
  KeyDecoder decoder;
  decoder.add('\xc3');
  EXPECT_EQ(decoder.next(), std::nullopt);
  decoder.add('\xa9');
  EXPECT_EQ(decoder.next(), std::optional<wchar_t>(L'\u00e9'));
  EXPECT_EQ(decoder.next(), std::nullopt);

  decoder.add('\xe9');  // could begin a character of three bytes ...
  EXPECT_EQ(decoder.next(), std::nullopt);
  decoder.add('!');  // ... but does not: given up, and the ! is a character of its own
  std::optional<wchar_t> stray = decoder.next();
  ASSERT_TRUE(stray);
  EXPECT_EQ(narrow(std::wstring(1, *stray)), "\xe9");
  EXPECT_EQ(decoder.next(), std::optional<wchar_t>(L'!'));
}

}  // namespace

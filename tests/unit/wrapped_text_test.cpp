#include "app/wrapped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WrappedTextTest, BreaksLongLinesAtBlanks) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string wrapped;
  };
  const Case cases[] = {
      {"hint: a b c", 0, "hint: a b c"},  // no window
      {"short\nlines stay\n", 20, "short\nlines stay\n"},
      {"hint: the name is not stored", 12, "hint: the\n  name is\n  not stored"},
      {"  SHOW R ;   CLOSE R ;", 14, "  SHOW R ;\n    CLOSE R ;"},  // inner blanks kept, indent + 2
      {"a verylongwordthatfitsnowhere b", 8, "a\n  verylongwordthatfitsnowhere\n  b"},
      {"\xe7\x8c\xab\xe7\x8c\xab \xe7\x8c\xab\xe7\x8c\xab", 6,
       "\xe7\x8c\xab\xe7\x8c\xab\n  \xe7\x8c\xab\xe7\x8c\xab"},  // by display width
      {"one two   \nthree", 7, "one two\nthree"},                // trailing blanks go
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wrapped(c.text, c.width), c.wrapped);
  }
}

// No line of the wrapped text is wider than the window unless it is one word.
TEST(WrappedTextTest, EveryLineFits) {
  std::string text;
  for (int k = 0; k < 60; ++k) text += "word" + std::to_string(k) + (k % 7 == 0 ? "  " : " ");
  for (std::size_t width : {10u, 17u, 33u, 80u}) {
    std::string result = wrapped(text, width);
    std::size_t start = 0;
    while (start <= result.size()) {
      std::size_t end = std::min(result.find('\n', start), result.size());
      EXPECT_LE(end - start, width) << result.substr(start, end - start);
      start = end + 1;
    }
  }
}

}  // namespace

/*
 * Splits lines into tokens, reads them back through TokenList and TokenReader, and reads numbers
 * and quoted text out of single strings. Lists made with and without a TokenTable have to behave
 * alike, so most of the token tests run each check on both. The reader tests build on the list,
 * with StatementRejected as the sign that a statement ended too early.
 */
#include "parser/tokenizer.h"

#include <gtest/gtest.h>

#include <climits>

#include "capture.h"
#include "engine/integer.h"
#include "parser/token_reader.h"
#include "relations.h"

namespace {

using Tokens = std::vector<std::string>;

// Copies by iterating, so a comparison of the result tests the iterators; size, back and indexing
// need checks of their own.
Tokens tokensOf(const TokenList& list) { return Tokens(list.begin(), list.end()); }

// A statement's line is tokenized with a table of where its tokens lie, any other without: every
// check runs on both lists.
template <typename Check>
void bothWays(std::string_view line, Check check) {
  check(tokenize(line));
  // Lives in this scope so that it is still there while the check reads the list that uses it.
  TokenTable table;
  check(tokenize(line, &table));
}

TEST(TokenizerTest, SplitsAtWhiteSpaceOnly) {
  struct Case {
    std::string line;
    Tokens tokens;
  };
  // Only the six white space characters separate tokens. Commas, semicolons and brackets stay
  // attached to their neighbours, a quoted text is split at its blank, and a null byte or a byte
  // above 127 is an ordinary part of a token.
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {" \t\n\v\f\r", {}},
      {"SHOW Food ;", {"SHOW", "Food", ";"}},
      {"SHOW Food;", {"SHOW", "Food;"}},
      {"\t  SHOW \t\t Food  ;   ", {"SHOW", "Food", ";"}},
      {"SHOW Food ;\r", {"SHOW", "Food", ";"}},
      {"a\rb\vc\fd\ne", {"a", "b", "c", "d", "e"}},
      {"X<-Food;", {"X<-Food;"}},
      {"( A INTEGER, B VARCHAR(20) )", {"(", "A", "INTEGER,", "B", "VARCHAR(20)", ")"}},
      {"\"Turkey Sandwich\"", {"\"Turkey", "Sandwich\""}},
      {"show food ;", {"show", "food", ";"}},
      {";", {";"}},
      {std::string("a\0b c", 5), {std::string("a\0b", 3), "c"}},
      {"caf\xC3\xA9 \xA0x", {"caf\xC3\xA9", "\xA0x"}},
  };
  for (const Case& c : cases)
    bothWays(c.line, [&](const TokenList& list) {
      EXPECT_EQ(tokensOf(list), c.tokens) << "line \"" << c.line << "\"";
      EXPECT_EQ(list.size(), c.tokens.size()) << "line \"" << c.line << "\"";
    });
}

// Lines are read eight bytes at a time: every byte, at every place of a word, of the bytes past
// the last whole word and of a line shorter than a word, next to a blank or not, splits as white
// space alone does, and the count agrees with the tokens.
TEST(TokenizerTest, EveryByteAtEveryPlaceOfAWord) {
  // The reference to compare with: it goes one byte at a time and so has no word boundaries to get
  // wrong.
  auto split = [](std::string_view line) {
    Tokens tokens;
    std::string token;
    for (char c : line) {
      if (std::string_view(" \t\n\v\f\r").find(c) == std::string_view::npos) {
        token += c;
      } else if (!token.empty()) {
        tokens.push_back(token);
        token.clear();
      }
    }
    // A line that does not end in white space still has its last token pending here.
    if (!token.empty()) tokens.push_back(token);
    return tokens;
  };
  // Against a word of eight bytes, 5 is shorter than one, 8 and 16 are whole words, and 18 leaves
  // two bytes over. Every byte value at every place, with and without a blank after it, makes 47 *
  // 256 * 2 = 24064 lines.
  for (std::size_t length : {5, 8, 16, 18})
    for (int byte = 0; byte < 256; ++byte)
      for (std::size_t at = 0; at < length; ++at)
        for (bool blankAfter : {false, true}) {
          std::string line(length, 'x');
          line[at] = static_cast<char>(byte);
          if (blankAfter && at + 1 < length) line[at + 1] = ' ';
          bothWays(line, [&](const TokenList& list) {
            EXPECT_EQ(tokensOf(list), split(line)) << "byte " << byte << " at " << at;
            EXPECT_EQ(list.size(), split(line).size()) << "byte " << byte << " at " << at;
          });
        }
}

// Read from either end, from the middle and after a count, as the statement handlers do; a
// table holds the tokens of the first lines, the others are found as they are read.
TEST(TokenizerTest, ManyTokensOnOneLine) {
  // One token fewer than the table holds, exactly as many, one more, and far more, so that the
  // step from stored places to searching is crossed.
  for (std::size_t count :
       {TokenTable::kTokens - 1, TokenTable::kTokens, TokenTable::kTokens + 1, std::size_t{5000}}) {
    std::string line;
    Tokens expected;
    for (std::size_t i = 0; i < count; ++i) {
      expected.push_back(numbered("t", static_cast<int>(i)));
      // The separators alternate between one and two characters, so a token's place cannot be
      // worked out from its number.
      line += (i % 2 ? " \t" : " ") + expected.back();
    }
    // Blanks at the end must neither add a token nor confuse back().
    line += "  ";
    bothWays(line, [&](const TokenList& list) {
      EXPECT_EQ(tokensOf(list), expected);
      EXPECT_EQ(list.size(), count);
      EXPECT_EQ(list.back(), expected.back());
      EXPECT_EQ(list[count / 2], expected[count / 2]);
      EXPECT_EQ(list[3], expected[3]) << "back to the front after the middle";
      // Leaves the last ten tokens, so index 1 in it is token count - 9 of the line, and after(10)
      // on it is empty. Every count has to be at least 10 for this.
      TokenList last = list.after(count - 10);
      EXPECT_EQ(tokensOf(last), Tokens(expected.end() - 10, expected.end()));
      EXPECT_EQ(last.back(), expected.back());
      EXPECT_EQ(last[1], expected[count - 9]);
      EXPECT_TRUE(list.after(count).empty());
      EXPECT_TRUE(last.after(10).empty());
    });
  }
}

TEST(TokenizerTest, DisplayTokenListPrintsEachTokenOnItsOwnLine) {
  EXPECT_EQ(captureOutput([] { displayTokenList(tokenize("SHOW Food ;")); }),
            "TokenList: \nSHOW\nFood\n;\n");
  EXPECT_EQ(captureOutput([] { displayTokenList({}); }), "TokenList: \n");
}

// White space in front is skipped, then one sign and the digits are read up to the first other
// character: "3.9" gives 3 and "0x10" gives 0. Leading zeros do not count towards the range.
TEST(IntegerConversionTest, ReadsSignAndLeadingDigitsOnly) {
  struct Case {
    std::string text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"+5", 5},
      {"-7", -7},
      {"-0", 0},
      {"  \t\n17", 17},
      {"8)", 8},
      {"12abc", 12},
      {"20 30", 20},
      {"3.9", 3},
      {"0x10", 0},
      {"007", 7},
      {"000000000000000000000000012", 12},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"+2147483647)", INT32_MAX},
  };
  for (const Case& c : cases) {
    std::optional<std::int32_t> value = toInteger(c.text);
    // ASSERT, because the next line reads the value and an empty optional has none.
    ASSERT_TRUE(value.has_value()) << "\"" << c.text << "\"";
    EXPECT_EQ(*value, c.value) << "\"" << c.text << "\"";
  }
}

// A sign must be followed directly by a digit, so "- 5" fails. Values outside 32 bits fail instead
// of wrapping or being clamped: 4294967296 is 2 to the power 32 and would wrap to 0.
TEST(IntegerConversionTest, FailsWithoutDigitsOrOutsideTheRange) {
  const std::string cases[] = {
      "",
      "   ",
      "abc",
      "-",
      "+",
      "+-1",
      "--1",
      "- 5",
      "(8",
      "\"10\"",
      "x12",
      "2147483648",
      "-2147483649",
      "4294967296",
      "99999999999999999999999999",
      "-99999999999999999999999999",
      "2147483648)",
  };
  for (const std::string& text : cases)
    EXPECT_FALSE(toInteger(text).has_value()) << "\"" << text << "\"";
}

// The opening quote is dropped and the text ends before the last quote after it, so "a"b"c gives
// a"b. Without a second quote the rest of the token is the value.
TEST(QuotedValueTest, TakesTheTextUpToTheLastQuote) {
  struct Case {
    std::string token;
    std::string value;
  };
  const Case cases[] = {
      {"\"10\"", "10"},
      {"\"Pancakes", "Pancakes"},
      {"\"", ""},
      {"\"\"", ""},
      {"\"a\"b", "a"},
      {"\"a\"b\"c", "a\"b"},
      {"\"Sandwich\");", "Sandwich"},
      {"\"a b\"", "a b"},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedValue(c.token), c.value) << c.token;
}

TEST(TokenReaderTest, ReadsFromTheFrontAndReportsWhatIsLeft) {
  bothWays("( A , B ) ;", [](const TokenList& tokens) {
    TokenReader reader(tokens);
    EXPECT_EQ(reader.remaining(), 6u);
    EXPECT_TRUE(reader.nextIs("("));
    EXPECT_TRUE(reader.nextIs("A", 1));
    // The last token has index 5, so this asks past the end; nextIs answers false there, where
    // peek throws.
    EXPECT_FALSE(reader.nextIs(";", 6));
    // A token that does not match is not consumed, so "(" is still next.
    EXPECT_FALSE(reader.accept("A"));
    EXPECT_TRUE(reader.accept("("));
    EXPECT_EQ(reader.peek(3), ")");
    EXPECT_EQ(reader.read(), "A");
    // "(" and A are already read, so the list is the comma and B. The closing bracket is consumed
    // but not included, which leaves only ";" in the rest.
    TokenList closed = reader.readUntilClosed();
    EXPECT_EQ(tokensOf(closed), (Tokens{",", "B"}));
    EXPECT_EQ(closed.back(), "B") << "not the \")\" after it";
    EXPECT_TRUE(closed.after(2).empty());
    EXPECT_EQ(tokensOf(reader.rest()), (Tokens{";"}));
    EXPECT_EQ(reader.read(), ";");
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_TRUE(reader.rest().empty());
    EXPECT_FALSE(reader.nextIs(";"));
    EXPECT_FALSE(reader.accept(";"));
  });
}

TEST(TokenReaderTest, ReadingPastTheLastTokenRejectsTheStatement) {
  TokenList tokens = tokenize("( A B ;");
  // Starts at token 1, so A, B and ";" remain and peek(3) is one past the last.
  TokenReader reader(tokens, 1);
  EXPECT_THROW(reader.peek(3), StatementRejected);
  EXPECT_THROW(reader.readUntilClosed(), StatementRejected) << "no \")\" closes the list";

  TokenList none;
  TokenReader empty(none);
  EXPECT_THROW(empty.read(), StatementRejected);
  EXPECT_THROW(empty.peek(), StatementRejected);
  // EXPECT_THROW above showed that read throws here but not with which text, so it is called once
  // more for the message.
  try {
    empty.read();
  } catch (const StatementRejected& rejected) {
    EXPECT_EQ(rejected.message(), "Failure to read: the statement ends before it is complete.\n");
  }
}

}  // namespace

// The limits of the ways a column holds its values (table/attribute.h, table/cell.h,
// table/value_dictionary.h), each a row: a value on either side of a limit reads back byte for
// byte, shows as it came, and is held the way the limit allows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "table/attribute.h"
#include "table/value_dictionary.h"

namespace {

using Values = std::vector<std::string>;

enum class Held { kNumber, kCode, kText };

const char* nameOf(Held held) {
  return held == Held::kNumber ? "number" : held == Held::kCode ? "code" : "text";
}

// How each value of `column` is held.
std::vector<Held> heldWays(const Attribute& column) {
  std::vector<Held> ways(column.valueCount());
  column.forEachEncodedIn(
      0, column.valueCount(), [&](std::size_t i, std::string_view) { ways[i] = Held::kText; },
      [&](std::size_t i, std::string_view, std::uint64_t) { ways[i] = Held::kNumber; },
      [&](std::size_t i, std::uint8_t, std::string_view) { ways[i] = Held::kCode; });
  return ways;
}

std::string digits(std::size_t count, char digit = '9') { return std::string(count, digit); }

// Distinct words, none a number: "w0a", "w1a", ...
Values words(std::size_t count, std::size_t length = 3) {
  Values values;
  for (std::size_t i = 0; i < count; ++i) {
    std::string word(1, 'w');
    word += std::to_string(i);
    word.resize(std::max(length, word.size() + 1), 'a');
    values.push_back(word);
  }
  return values;
}

Values concat(Values values, const Values& more) {
  values.insert(values.end(), more.begin(), more.end());
  return values;
}

// Numbers that run on by one from `first` after `prefix`.
Values running(const std::string& prefix, std::uint64_t first, std::size_t count) {
  Values values;
  for (std::size_t i = 0; i < count; ++i) values.push_back(prefix + std::to_string(first + i));
  return values;
}

struct Limit {
  const char* what;
  Values values;
  std::size_t probe;  // the value on the limit
  Held held;          // how it is held
};

TEST(EncodingLimitsTest, EachLimitOnEitherSide) {
  const std::string p12(12, 'p');
  const Limit limits[] = {
      // A group of numbers lies 128 below its first value, and holds the 255 above its base.
      {"255 above the group's base", {"1000", "1127"}, 1, Held::kNumber},
      {"256 above the group's base", {"1000", "1128"}, 1, Held::kText},
      {"the group's base", {"1000", "872"}, 1, Held::kNumber},
      {"one below the group's base", {"1000", "871"}, 1, Held::kText},
      {"255 above a base of 0", {"5", "255"}, 1, Held::kNumber},
      {"256 above a base of 0", {"5", "256"}, 1, Held::kText},
      {"another prefix in a group of numbers", {"n1", "m2"}, 1, Held::kText},
      // A number's prefix of at most 12 bytes, ending in no digit; its digits, at most 16, with
      // no leading zero.
      {"the longest prefix", {p12 + "1", p12 + "2"}, 1, Held::kNumber},
      {"a prefix too long", {p12 + "q1", p12 + "q2"}, 1, Held::kCode},
      {"the most digits", {digits(16), digits(15) + "8"}, 1, Held::kNumber},
      {"a digit too many", {"1" + digits(16, '0'), "1" + digits(15, '0') + "1"}, 0, Held::kCode},
      {"zero alone", {"0", "1"}, 0, Held::kNumber},
      {"a leading zero", {"07", "7"}, 0, Held::kCode},
      {"a sign is a prefix", {"-0", "-1"}, 0, Held::kNumber},
      // Numbers that run on by one are shown by adding one to the digits held: the digit count
      // grows across the words they are written in.
      {"9 to 10", running("", 1, 16), 9, Held::kNumber},
      {"99999999 to 100000000", running("", 99999990, 16), 10, Held::kNumber},
      {"after a prefix, across a word", running("abcdefg", 9999990, 16), 10, Held::kNumber},
      {"after the longest prefix, to the most digits", running(p12, 999999999999990, 16), 10,
       Held::kNumber},
      // 192 codes for whole values, the rest for prefixes; entries up to 24 bytes.
      {"the last code", concat(words(191), {"w191a"}), 191, Held::kCode},
      {"one code past the last", concat(words(192), {"w192a"}), 192, Held::kText},
      {"an entry of a word", words(20, 8), 17, Held::kCode},
      {"an entry past a word", words(20, 9), 17, Held::kCode},
      {"an entry of two words", words(20, 16), 17, Held::kCode},
      {"an entry past two words", words(20, 17), 17, Held::kCode},
      {"the longest entry", words(20, 24), 17, Held::kCode},
      {"an entry too long", words(20, 25), 17, Held::kText},
      // Text values up to 255 bytes have their length in a byte, longer ones their bounds.
      {"the longest narrow text", {std::string(255, 'L'), std::string(255, 'M')}, 1, Held::kText},
      {"wide text", {std::string(255, 'L'), std::string(256, 'M'), "x"}, 2, Held::kText},
  };
  for (const Limit& limit : limits) {
    Attribute column("A", "VARCHAR", false);
    for (const std::string& value : limit.values) column.addCell(value);
    EXPECT_EQ(column.getValues(), limit.values) << limit.what;
    for (std::size_t i = 0; i < limit.values.size(); ++i)
      EXPECT_EQ(column.cell(i), limit.values[i]) << limit.what << ", value " << i;
    Values walked;
    column.forEachValue(column.valueCount(),
                        [&](std::size_t, std::string_view value) { walked.emplace_back(value); });
    EXPECT_EQ(walked, limit.values) << limit.what;
    std::string lines;
    for (const std::string& value : limit.values) (lines += value) += '\n';
    EXPECT_EQ(captureOutput([&] { column.display(); }),
              "-------------\nA\nVARCHAR(20)\n\n" + lines + "-------------\n")
        << limit.what;
    Held held = heldWays(column)[limit.probe];
    EXPECT_EQ(held, limit.held) << limit.what << ": held as " << nameOf(held);
  }
}

// Every distinct value keeps its code and its entry while the dictionary doubles its room
// again and again; no value is given two codes, and none more than it may give.
TEST(ValueDictionaryTest, EntriesAreTheDistinctValuesThroughEveryDoubling) {
  ValueDictionary dictionary;
  Values values;
  // Lengths from 1 to the longest entry.
  for (std::size_t i = 0; i < ValueDictionary::kCodes; ++i)
    values.push_back(std::to_string(i) + std::string(i % (ValueDictionary::kLongest - 2), 'v'));
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint8_t code = 0;
    ASSERT_TRUE(dictionary.code(values[i], code, ValueDictionary::kCodes)) << i;
    EXPECT_EQ(code, i) << "a new value takes the next code";
    ASSERT_EQ(dictionary.size(), i + 1);
    // Every value before it, through every doubling so far, is still there under its code.
    for (std::size_t j = 0; j <= i; ++j) {
      std::uint8_t again = 0;
      ASSERT_TRUE(dictionary.code(values[j], again, ValueDictionary::kCodes)) << j;
      ASSERT_EQ(again, j) << "value " << j << " after " << i + 1;
      ASSERT_EQ(dictionary.entry(again), values[j]);
    }
  }
  std::uint8_t code = 0;
  EXPECT_FALSE(dictionary.code("one more", code, ValueDictionary::kCodes));
  EXPECT_EQ(dictionary.size(), ValueDictionary::kCodes);
}

// A value past the longest entry, or past the codes a caller allows, has no code; what is
// already coded keeps its code whatever the allowance.
TEST(ValueDictionaryTest, NoCodeBeyondTheLongestEntryOrTheCodesAllowed) {
  ValueDictionary dictionary;
  std::uint8_t code = 0;
  EXPECT_FALSE(dictionary.code(std::string(ValueDictionary::kLongest + 1, 'x'), code, 256));
  EXPECT_TRUE(dictionary.code(std::string(ValueDictionary::kLongest, 'x'), code, 256));
  EXPECT_TRUE(dictionary.code("", code, 2));
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(dictionary.code("third", code, 2));
  EXPECT_TRUE(dictionary.code("", code, 0));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(dictionary.entry(1), "");
  EXPECT_EQ(dictionary.size(), 2u);
}

}  // namespace

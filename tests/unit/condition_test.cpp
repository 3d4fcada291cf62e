/*
 * Holds comparisons of a column with a literal to one rule: the result must be what comparing the
 * values' texts one by one would give, whatever way the column stores them. The integer reader is
 * checked first, against a parse of the joined text. The fixture then builds a one-column relation
 * and works out a reference mask, or the text to be rejected, straight from the strings, and the
 * tests compare the engine's answer with it.
 */
#include "engine/condition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "engine/integer.h"

namespace {

// Prefixes that a column may hold before a number: white space and signs read on into the
// number, anything else ends or fails the reading within the prefix.
const std::vector<std::string> kPrefixes = {"",    "-",           "+",           " ",
                                            "\t",  " -",          " +",          "--",
                                            "+-",  "-+",          "x",           "1x",
                                            "-1x", " 12x",        "- ",          "\t+",
                                            "a b", "2147483647x", "2147483648x", "-2147483648x",
                                            "-0x", "-2147483649x"};

TEST(IntegerReadingTest, ReadsAPrefixAndANumberAsTheirTextReads) {
  // 2147483647 is the largest 32-bit integer and 2147483648 fits only after a minus sign, so the
  // prefixes "" and "-" part ways there.
  const std::uint64_t numbers[] = {0,          1,          7,          10,
                                   2147483647, 2147483648, 2147483649, 9999999999999999};
  for (const std::string& prefix : kPrefixes) {
    // One reading serves all the numbers of its prefix, so an answer that depended on an earlier
    // number would show here.
    IntegerReading reading(prefix);
    for (std::uint64_t number : numbers)
      EXPECT_EQ(reading.of(number), toInteger(prefix + std::to_string(number)))
          << "\"" << prefix << "\" then " << number;
  }
}

// A column of values that are mostly held as numbers and codes, judged against each literal as
// their text would be: equal text, or integers that the text reads as.
class ConditionTest : public ::testing::Test {
 protected:
  static Relation relationOf(const std::vector<std::string>& values, const std::string& type) {
    Attribute column("A", type, false, 30);
    for (const std::string& value : values) column.addCell(value);
    return Relation("R", {column});
  }

  // What the text of each value gives, the first value that is no integer failing the whole.
  static TupleMask byText(const std::vector<std::string>& values, Comparison comparison,
                          const std::string& literal, std::optional<std::string>& failure) {
    TupleMask keep;
    for (const std::string& value : values) {
      if (comparison == Comparison::kEqual || comparison == Comparison::kNotEqual) {
        // Equality looks at the text alone and cannot fail. For kNotEqual the right side is false,
        // so the value 07 against the literal 7 gives false == false and is kept.
        keep.push_back((value == literal) == (comparison == Comparison::kEqual));
        continue;
      }
      std::optional<std::int32_t> left = toInteger(value);
      std::optional<std::int32_t> right = toInteger(literal);
      if (!left || !right) {
        // When neither side is an integer, the value is named rather than the literal. The empty
        // mask returned then means nothing by itself, so failure has to be looked at first.
        failure = left ? literal : value;
        return {};
      }
      switch (comparison) {
        case Comparison::kAtLeast:
          keep.push_back(*left >= *right);
          break;
        case Comparison::kAtMost:
          keep.push_back(*left <= *right);
          break;
        case Comparison::kGreater:
          keep.push_back(*left > *right);
          break;
        // Only kLess gets here, as equality and inequality were settled above.
        default:
          keep.push_back(*left < *right);
      }
    }
    return keep;
  }
};

TEST_F(ConditionTest, NumbersAndCodesCompareWithALiteralAsTheirText) {
  const std::vector<std::string> literals = {"0",          "5",  "-5", "7",  "07", "-0",
                                             "x5",         "x",  "1x", "+5", " 5", "",
                                             "2147483647", "-1", "c3", "c03"};
  const std::pair<std::string, Comparison> ops[] = {
      {"==", Comparison::kEqual},  {"!=", Comparison::kNotEqual}, {">=", Comparison::kAtLeast},
      {"<=", Comparison::kAtMost}, {">", Comparison::kGreater},   {"<", Comparison::kLess}};
  for (const std::string& prefix : kPrefixes) {
    for (bool large : {false, true}) {
      // Runs of numbers after the prefix, repeated short values, then numbers at the 32-bit limits.
      std::vector<std::string> values;
      for (int i = 0; i < 40; ++i) values.push_back(prefix + std::to_string(i % 12));
      for (int i = 0; i < 40; ++i) values.push_back(i % 2 ? prefix + "5" : "-3");
      // With the empty prefix, 2147483648 is past the 32-bit range: an ordering against 5 gives a
      // mask without these values, and a rejection naming 2147483648 with them.
      for (std::uint64_t number : {2147483646ull, 2147483647ull, 2147483648ull})
        if (large) values.push_back(prefix + std::to_string(number));
      for (const auto& [op, comparison] : ops) {
        for (const std::string& literal : literals) {
          std::optional<std::string> failure;
          TupleMask expected = byText(values, comparison, literal, failure);
          Relation relation = relationOf(values, "INTEGER");
          ComparisonOperand right{.literal = literal};
          std::string context = "\"" + prefix + "\" " + op + " \"" + literal + "\"" +
                                (large ? " with large numbers" : "");
          try {
            std::optional<TupleMask> keep =
                matchingTuples(relation, relation.attribute(0), op, right);
            EXPECT_FALSE(failure) << context << ": should fail at " << *failure;
            EXPECT_EQ(keep, expected) << context;
          } catch (const StatementRejected& rejected) {
            // ASSERT leaves the test when the reference found no failure, since the next line
            // reads *failure.
            ASSERT_TRUE(failure) << context << ": " << rejected.message();
            EXPECT_EQ(rejected.message(), messages::notAWholeNumber(*failure)) << context;
          }
        }
      }
    }
  }
}

TEST_F(ConditionTest, EqualityFindsTheValuesEqualToALiteralHoweverHeld) {
  std::vector<std::string> values;
  for (int i = 0; i < 50; ++i) {
    // Multiples of 3 give c0 or c1 over and over, the other indexes a distinct n value: 0 to 5
    // give c0, n1, n2, c1, n4, n5. So c1 occurs 8 times, n7 once, and n07, c, n, 7 and n50 not at
    // all.
    std::string value(i % 3 ? "n" : "c");
    values.push_back(value.append(std::to_string(i % 3 ? i : i % 2)));
  }
  for (std::string literal : {"n7", "n07", "c1", "c", "n", "7", "n49", "n50"}) {
    Relation relation = relationOf(values, "VARCHAR");
    Relation kept = equality("A", literal, relation);
    std::vector<std::string> expected;
    for (const std::string& value : values)
      if (value == literal) expected.push_back(value);
    EXPECT_EQ(kept.attribute(0).getValues(), expected) << literal;
  }
}

}  // namespace

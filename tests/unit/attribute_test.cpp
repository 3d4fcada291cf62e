#include "table/attribute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/short_text.h"
#include "capture.h"

namespace {

using Values = std::vector<std::string>;

Attribute column(const Values& values) {
  Attribute attribute("A", "VARCHAR", false);
  for (const std::string& value : values) attribute.addCell(value);
  return attribute;
}

TEST(AttributeTest, KeptValuesAreTheFlaggedOnesInOrderUnderTheSameDeclaration) {
  struct Case {
    std::vector<std::uint8_t> keep;
    Values kept;
  };
  const Case cases[] = {
      {{1, 0, 1, 0, 1}, {"a", "ccc", "eeeee"}},
      {{0, 1, 0, 1, 0}, {"", ""}},
      {{1, 1, 1, 1, 1}, {"a", "", "ccc", "", "eeeee"}},
      {{0, 0, 0, 0, 0}, {}},
      {{0, 0, 1}, {"ccc"}},  // a value without a flag is left out
      {{}, {}},
  };
  Attribute attribute("Lunch", "VARCHAR", true, 12);
  for (const char* value : {"a", "", "ccc", "", "eeeee"}) attribute.addCell(value);
  for (const Case& c : cases) {
    Attribute kept = attribute.keptValues(c.keep);
    EXPECT_EQ(kept.getValues(), c.kept) << c.keep.size() << " flags";
    EXPECT_EQ(kept.getSize(), static_cast<std::int32_t>(c.kept.size()));
    EXPECT_EQ(kept.name(), "Lunch");
    EXPECT_EQ(kept.type(), "VARCHAR");
    EXPECT_TRUE(kept.isKey());
    EXPECT_EQ(kept.getLength(), 12);
  }
  Attribute empty = attribute.emptyCopy();
  EXPECT_EQ(empty.getSize(), 0);
  EXPECT_EQ(captureOutput([&] { empty.display(); }),
            "-------------\nLunch\nVARCHAR(12)\n\n-------------\n");
  EXPECT_EQ(attribute.getSize(), 5) << "the source keeps its values";
}

TEST(AttributeTest, AddCellKeepsValuesInOrderAndCountsThem) {
  Attribute attribute = column({"x", "", "a longer value", "x"});
  EXPECT_EQ(attribute.getSize(), 4);
  EXPECT_EQ(attribute.getValues(), (Values{"x", "", "a longer value", "x"}));
  EXPECT_EQ(attribute[2], "a longer value");
  EXPECT_EQ(attribute[1], "");
}

TEST(AttributeTest, RemoveCellMovesLaterValuesUp) {
  struct Case {
    int index;
    Values expected;
  };
  const Values start{"one", "", "three33", "4", "fifty"};
  for (const Case& c :
       {Case{0, {"", "three33", "4", "fifty"}}, Case{1, {"one", "three33", "4", "fifty"}},
        Case{2, {"one", "", "4", "fifty"}}, Case{4, {"one", "", "three33", "4"}}}) {
    Attribute attribute = column(start);
    attribute.removeCell(c.index);
    EXPECT_EQ(attribute.getValues(), c.expected) << "removing index " << c.index;
    EXPECT_EQ(attribute.getSize(), 4);
    attribute.addCell("new");
    EXPECT_EQ(attribute[4], "new") << "after removing index " << c.index;
  }
}

// Values of every length a group's index must tell apart: empty, 255 bytes (the longest kept as
// a one-byte length), 256 and far longer (which widen their group), placed at the first, middle
// and last slot of groups, including a long value added to a group half filled with short ones.
Values valuesAcrossGroups() {
  Values values;
  for (int i = 0; i < 100; ++i) values.push_back(std::to_string(i * 7919 % 1000));
  values[0] = std::string(255, 'a');
  values[3].clear();
  values[15] = std::string(256, 'b');
  values[16] = std::string(70000, 'c');
  values[40] = std::string(255, 'd');
  values[41] = std::string(255, 'e');
  values[63] = std::string(300, 'f');
  values[90] = std::string(1000, 'g');
  return values;
}

TEST(AttributeTest, EveryValueReadsBackWhateverItsLengthAndPlace) {
  const Values values = valuesAcrossGroups();
  Attribute attribute = column(values);
  ASSERT_EQ(attribute.valueCount(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(attribute.cell(i), values[i]) << "value " << i;
  std::size_t bytes = 0;
  for (const std::string& value : values) bytes += value.size();
  EXPECT_EQ(attribute.valueBytes(), bytes);
  Attribute reserved("A", "VARCHAR", false);
  reserved.reserve(3, 10);
  reserved.reserveMore(values.size(), bytes);
  for (const std::string& value : values) reserved.addCell(value);
  EXPECT_EQ(reserved.getValues(), values);
  // Walking the groups in order, as selections do, reads the same values.
  std::vector<std::uint8_t> keep(values.size());
  Values kept;
  for (std::size_t i = 0; i < values.size(); ++i) {
    keep[i] = i % 3 != 1;
    if (keep[i]) kept.push_back(values[i]);
  }
  EXPECT_EQ(attribute.keptValues(keep).getValues(), kept);
}

// Cuts at group boundaries, inside narrow and wide groups and at the ends; what follows must be
// indexed as if the dropped values had never come, long ones included.
TEST(AttributeTest, TruncateKeepsTheFirstValuesAndTheColumnGoesOn) {
  const Values values = valuesAcrossGroups();
  for (std::size_t keep : {0, 1, 3, 15, 16, 17, 32, 41, 63, 64, 90, 99, 100, 120}) {
    Attribute attribute = column(values);
    attribute.truncate(keep);
    Values expected(values.begin(), values.begin() + std::min(keep, values.size()));
    ASSERT_EQ(attribute.getValues(), expected) << "keep " << keep;
    std::size_t bytes = 0;
    for (const std::string& value : expected) bytes += value.size();
    ASSERT_EQ(attribute.valueBytes(), bytes) << "keep " << keep;
    for (const std::string& value :
         {std::string("x"), std::string(400, 'y'), std::string(), std::string(255, 'z')}) {
      attribute.addCell(value);
      expected.push_back(value);
    }
    for (std::size_t i = 0; i < 20; ++i) {
      attribute.addCell(std::to_string(i));
      expected.push_back(std::to_string(i));
    }
    ASSERT_EQ(attribute.getValues(), expected) << "keep " << keep << ", then more";
  }
}

TEST(AttributeTest, RemoveCellRegroupsLongValuesThatMoveIntoAnEarlierGroup) {
  Values values = valuesAcrossGroups();
  Attribute attribute = column(values);
  for (int index : {0, 14, 0, 50, 95}) {
    attribute.removeCell(index);
    values.erase(values.begin() + index);
    ASSERT_EQ(attribute.getValues(), values) << "removing index " << index;
  }
  attribute.addCell(std::string(500, 'h'));
  values.push_back(std::string(500, 'h'));
  EXPECT_EQ(attribute.getValues(), values);
}

TEST(AttributeTest, ClearAllValuesEmptiesAndAddCellStartsAgain) {
  Attribute attribute = column({"a", "b", "c"});
  attribute.clearAllValues();
  EXPECT_EQ(attribute.getSize(), 0);
  EXPECT_TRUE(attribute.getValues().empty());
  attribute.addCell("d");
  EXPECT_EQ(attribute.getSize(), 1);
  EXPECT_EQ(attribute[0], "d");
  EXPECT_EQ(attribute.getName(), "A");
  EXPECT_EQ(attribute.getLength(), 20);
}

// The values share one buffer: every value must read back right, by copy and in place, through
// any run of appends and removals, empty values and removals at either end included.
TEST(AttributeTest, ValuesReadBackThroughAnyRunOfAppendsAndRemovals) {
  Attribute attribute("A", "VARCHAR", false);
  Values model;
  std::uint32_t state = 12345;
  for (int step = 0; step < 3000; ++step) {
    state = state * 1103515245u + 12345u;
    std::uint32_t draw = state >> 8;
    if (model.empty() || draw % 5 < 3) {
      std::string value(draw % 6, static_cast<char>('a' + step % 26));
      attribute.addCell(value);
      model.push_back(value);
    } else {
      std::size_t index = draw % 4 == 0   ? 0
                          : draw % 4 == 1 ? model.size() - 1
                                          : draw % model.size();
      attribute.removeCell(static_cast<std::int32_t>(index));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(index));
    }
    ASSERT_EQ(attribute.getValues(), model) << "after step " << step;
  }
  ASSERT_GT(model.size(), 100u);
  for (std::size_t i = 0; i < model.size(); ++i) {
    EXPECT_EQ(attribute.cell(i), model[i]) << "value " << i;
    EXPECT_EQ(attribute[static_cast<std::int32_t>(i)], model[i]) << "value " << i;
  }
}

TEST(AttributeTest, CopyHasItsOwnValues) {
  Attribute original = column({"a", "b"});
  Attribute copy = original;
  copy.addCell("c");
  copy.setName("B");
  copy.removeCell(0);
  EXPECT_EQ(original.getValues(), (Values{"a", "b"}));
  EXPECT_EQ(original.getName(), "A");
}

// The name and the type share their storage; texts past the few bytes kept in place included.
TEST(AttributeTest, RenamingChangesTheNameAloneWhateverTheLengths) {
  const std::string longText(40, 'x');
  struct Case {
    std::string name;
    std::string type;
    std::string newName;
  };
  const Case cases[] = {
      {"A", "VARCHAR", "B"},  {"", "INTEGER", "id"}, {"id", "", longText},
      {longText, "CHAR", ""}, {"n", longText, "nn"}, {"id", "INTEGER", "description"},
  };
  for (const Case& c : cases) {
    Attribute attribute(c.name, c.type, true, 5);
    EXPECT_EQ(attribute.name(), c.name);
    EXPECT_EQ(attribute.type(), c.type);
    attribute.setName(c.newName);
    EXPECT_EQ(attribute.getName(), c.newName) << "renaming \"" << c.name << "\"";
    EXPECT_EQ(attribute.getType(), c.type) << "renaming \"" << c.name << "\"";
    EXPECT_TRUE(attribute.isKey());
    EXPECT_EQ(attribute.getLength(), 5);
  }
}

// A column without values has no value buffers yet; copies and assignments must still part.
TEST(AttributeTest, ColumnsWithAndWithoutValuesCopyAndAssignApart) {
  Attribute empty("E", "INTEGER", false);
  Attribute filled = empty;
  filled.addCell("1");
  EXPECT_EQ(empty.getSize(), 0);
  EXPECT_EQ(empty.storageBytes(), 0);

  Attribute target = column({"x", "y"});
  target = empty;
  EXPECT_EQ(target.getSize(), 0);
  EXPECT_EQ(target.getName(), "E");
  target.addCell("2");
  EXPECT_EQ(empty.getSize(), 0);

  empty = filled;
  filled.addCell("3");
  EXPECT_EQ(empty.getValues(), Values{"1"});
  Attribute moved = std::move(filled);
  EXPECT_EQ(moved.getValues(), (Values{"1", "3"}));
  EXPECT_EQ(moved.getType(), "INTEGER");
}

TEST(AttributeTest, DisplayShowsLengthOnlyForExactVarchar) {
  struct Case {
    Attribute attribute;
    std::string typeLine;
  };
  const Case cases[] = {
      {Attribute("A", "VARCHAR", false, 8), "VARCHAR(8)"},
      {Attribute("A", "VARCHAR", false), "VARCHAR(20)"},
      {Attribute("A", "VARCHAR(20)", true), "VARCHAR(20)"},
      {Attribute("A", "varchar", false, 8), "varchar"},
      {Attribute("A", "VARCHAR ", false, 8), "VARCHAR "},
      {Attribute("A", "INTEGER", false, 8), "INTEGER"},
      {Attribute("A", "VARCHAR", false, -3), "VARCHAR(-3)"},
  };
  for (const Case& c : cases) {
    std::string shown = captureOutput([&] { c.attribute.display(); });
    EXPECT_EQ(shown, "-------------\nA\n" + c.typeLine + "\n\n-------------\n")
        << "type text \"" << c.attribute.getType() << "\"";
  }
}

TEST(AttributeTest, DisplayListsEveryValueOnItsOwnLine) {
  Attribute attribute("Lunch", "INTEGER", false);
  for (const char* value : {"Turkey Sandwich", "", "3"}) attribute.addCell(value);
  EXPECT_EQ(captureOutput([&] { attribute.display(); }),
            "-------------\nLunch\nINTEGER\n\nTurkey Sandwich\n\n3\n-------------\n");
}

}  // namespace

namespace {

Values repeated(const Values& pattern, std::size_t count) {
  Values values;
  for (std::size_t i = 0; i < count; ++i) values.push_back(pattern[i % pattern.size()]);
  return values;
}

Values numbered(std::string_view prefix, long first, long step, std::size_t count) {
  Values values;
  for (std::size_t i = 0; i < count; ++i) {
    std::string value(prefix);
    value.append(std::to_string(first + step * static_cast<long>(i)));
    values.push_back(value);
  }
  return values;
}

// Names and prefixes are compared in place up to eight bytes, by the C library beyond: every
// byte counts on either side of that length.
TEST(SameShortTextTest, EveryByteCountsAtEveryLength) {
  for (std::size_t length : {0, 1, 7, 8, 9, 20}) {
    std::string text(length, 'a');
    EXPECT_TRUE(sameShortText(text, std::string(length, 'a'))) << length;
    EXPECT_FALSE(sameShortText(text, text + "a")) << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string other = text;
      other[at] = 'b';
      EXPECT_FALSE(sameShortText(text, other)) << length << " at " << at;
    }
  }
}

}  // namespace

// Numbers, codes and text each hold some groups; every value must read back byte for byte
// whichever way its group holds it, and whichever value turns a group into text, at any slot.
TEST(AttributeTest, EveryValueReadsBackAsItCameWhicheverWayItsGroupHoldsIt) {
  const std::string twelve(12, 'p');
  Values distinct;
  for (int i = 0; i < 300; ++i) {
    std::string word(1, static_cast<char>('a' + i % 26));
    word.append(static_cast<std::size_t>(i / 26), 'y');
    distinct.push_back(word);
  }
  // Groups of numbers after an empty prefix and after "-", whose entries start at one place.
  Values signs = numbered("", 1, 1, 16);
  for (const Values& more :
       {numbered("-", 1, 1, 16), numbered("", 1, 1, 16), numbered("-", 2, 1, 16)})
    signs.insert(signs.end(), more.begin(), more.end());
  const std::vector<Values> cases = {
      signs,
      numbered("", 0, 1, 100),
      numbered("", 999, -1, 100),  // falling
      numbered("", 0, 200, 100),   // too far apart for one group
      numbered("n", 5, 7, 100),
      numbered("-", 0, 3, 40),     // -0 stays -0
      numbered(twelve, 1, 1, 40),  // the longest prefix held as a number
      numbered(twelve + "q", 1, 1, 40),
      numbered("", 999999999999990, 1, 40),  // sixteen digits, then seventeen
      numbered("", 99999990, 1, 40),         // eight digits, then nine
      numbered("x", 9999990, 1, 40),
      repeated({"07", "00", "0", "-", "", "x007", "1e5x", "a1b2", "c3"}, 100),
      repeated({"c0", "c1", "c2"}, 100),
      repeated({"1", "2", "x", "3"}, 70),  // a word among numbers
      repeated({"c0", "c1", "c0", "c1", "c0", "c1", "c0", "c1", "c0", "c1", "c0", "c1", "c0", "c1",
                "c0", std::string(300, 'L')},
               64),  // a long value in the last slot of a group of codes
      repeated({"5", std::string(256, 'L'), "6"}, 50),
      repeated(distinct, 600),  // more distinct values than codes
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Values& values = cases[c];
    Attribute attribute = column(values);
    ASSERT_EQ(attribute.getValues(), values) << "case " << c;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(attribute.cell(i), values[i]) << "case " << c << ", value " << i;
      bytes += values[i].size();
    }
    EXPECT_EQ(attribute.valueBytes(), bytes) << "case " << c;
    Values walked;
    attribute.forEachValue(
        values.size(), [&](std::size_t, std::string_view value) { walked.emplace_back(value); });
    EXPECT_EQ(walked, values) << "case " << c;
    std::string lines;
    for (const std::string& value : values) (lines += value) += '\n';
    EXPECT_EQ(captureOutput([&] { attribute.display(); }),
              "-------------\nA\nVARCHAR(20)\n\n" + lines + "-------------\n")
        << "case " << c;
    EXPECT_EQ(Attribute(attribute).getValues(), values) << "case " << c << ", copied";
    // Kept and appended values are read as they are held, and gathered into new groups.
    for (std::size_t every : {1, 2, 3, 10}) {
      std::vector<std::uint8_t> keep(values.size());
      Values kept;
      for (std::size_t i = 0; i < values.size(); ++i)
        if ((keep[i] = (i % every == 0) != (i >= values.size() / 2))) kept.push_back(values[i]);
      EXPECT_EQ(attribute.keptValues(keep).getValues(), kept)
          << "case " << c << ", every " << every;
    }
    for (const Values& before :
         {Values{}, Values{"x"}, Values{"1", "2", "3"}, Values{"c0", "c1"}}) {
      Attribute into = column(before);
      Values expected = before;
      Attribute::CodeMap map;
      for (std::size_t i = 0; i < values.size(); i += 1 + i % 3) {
        into.appendFrom(attribute, i, map);
        expected.push_back(values[i]);
      }
      EXPECT_EQ(into.getValues(), expected) << "case " << c << ", after " << before.size();
      EXPECT_EQ(into.valueBytes(), column(expected).valueBytes()) << "case " << c;
    }
    for (std::size_t keep : {std::size_t{1}, std::size_t{17}, values.size() / 2}) {
      Attribute cut = attribute;
      cut.truncate(keep);
      Values expected(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(keep));
      for (const char* more : {"later", "12", "13", "c1"}) {
        cut.addCell(more);
        expected.emplace_back(more);
      }
      EXPECT_EQ(cut.getValues(), expected) << "case " << c << ", cut at " << keep;
    }
  }
}

// Sequential numbers, numbers after a short prefix and a few repeated values cost about a byte
// and a half a value however long their text.
TEST(AttributeTest, NumbersAndRepeatedValuesCostLessThanTheirText) {
  struct Case {
    const char* what;
    Values values;
    double mostBytesPerValue;
  };
  const Case cases[] = {
      {"ids", numbered("", 1000000, 1, 100000), 1.6},
      {"names", numbered("name-", 1000000, 1, 100000), 1.6},
      {"cities", repeated({"Seattle", "Austin", "Boston", "Denver"}, 100000), 1.6},
  };
  for (const Case& c : cases) {
    Attribute attribute = column(c.values);
    EXPECT_LE(attribute.storageBytes() / static_cast<double>(c.values.size()), c.mostBytesPerValue)
        << c.what;
  }
}

#include "table/attribute.h"

#include <gtest/gtest.h>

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

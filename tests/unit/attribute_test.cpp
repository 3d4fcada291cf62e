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

TEST(AttributeTest, ConstructorsSetLengthAndKey) {
  Attribute plain;
  EXPECT_EQ(plain.getName(), "");
  EXPECT_EQ(plain.getType(), "");
  EXPECT_FALSE(plain.isKey());
  EXPECT_EQ(plain.getLength(), 0);
  EXPECT_EQ(plain.getSize(), 0);

  Attribute threeArguments("Breakfast", "VARCHAR(20)", true);
  EXPECT_EQ(threeArguments.getName(), "Breakfast");
  EXPECT_EQ(threeArguments.getType(), "VARCHAR(20)");
  EXPECT_TRUE(threeArguments.isKey());
  EXPECT_EQ(threeArguments.getLength(), 20);
  EXPECT_EQ(threeArguments.getSize(), 0);

  Attribute fourArguments("Name", "VARCHAR", false, 8);
  EXPECT_FALSE(fourArguments.isKey());
  EXPECT_EQ(fourArguments.getLength(), 8);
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

TEST(AttributeTest, ChangingReturnedValuesLeavesColumnUnchanged) {
  Attribute attribute = column({"a", "b"});
  Values values = attribute.getValues();
  values[0] = "changed";
  values.push_back("more");
  EXPECT_EQ(attribute.getValues(), (Values{"a", "b"}));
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

#include "parser/parse_records.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ParseRecordsTest, UnsetFieldsReadBackAsTilde) {
  EXPECT_EQ(PRelation().getName(), "~");
  EXPECT_EQ(POperand().getPOperand(), "~");
  EXPECT_EQ(POp().getPOp(), "~");
  PAttribute attribute;
  EXPECT_EQ(attribute.getPAttribute(), "~");
  EXPECT_EQ(attribute.getPAttributeType(), "~");
  EXPECT_FALSE(attribute.getPAttributeKey());
  EXPECT_EQ(attribute.getPAttributeSize(), 0);
  PComparison comparison;
  EXPECT_EQ(comparison.left().getPOperand(), "~");
  EXPECT_EQ(comparison.op().getPOp(), "~");
  EXPECT_EQ(comparison.right().getPOperand(), "~");
}

TEST(ParseRecordsTest, SettersReplaceTheirField) {
  PRelation relation("Food");
  EXPECT_EQ(relation.getName(), "Food");
  relation.setPRelation("MoarFood");
  EXPECT_EQ(relation.getName(), "MoarFood");

  PAttribute attribute;
  attribute.setPAttributeName("Name");
  attribute.setPAttributeType("VARCHAR");
  attribute.setPAttributeSize(-8);
  EXPECT_EQ(attribute.getPAttribute(), "Name");
  EXPECT_EQ(attribute.getPAttributeType(), "VARCHAR");
  EXPECT_EQ(attribute.getPAttributeSize(), -8);
  EXPECT_FALSE(attribute.getPAttributeKey());

  POperand operand;
  operand.setPOperand("\"x\"");
  EXPECT_EQ(operand.getPOperand(), "\"x\"");
  POp op;
  op.setPOp("<=");
  EXPECT_EQ(op.getPOp(), "<=");
}

TEST(ParseRecordsTest, SetPComparisonTakesLeftThenOperatorThenRight) {
  PComparison comparison;
  comparison.setPComparison("a", "b", "c");
  EXPECT_EQ(comparison.left().getPOperand(), "a");
  EXPECT_EQ(comparison.op().getPOp(), "b");
  EXPECT_EQ(comparison.right().getPOperand(), "c");
}

TEST(ParseRecordsTest, KeyOnceSetStaysSet) {
  PAttribute attribute;
  attribute.setPAttributeKey();
  attribute.setPAttributeKey();
  EXPECT_TRUE(attribute.getPAttributeKey());
}

TEST(ParseRecordsTest, RecordCopiedIntoAListIsIndependent) {
  PAttribute attribute;
  attribute.setPAttributeName("A");
  attribute.setPAttributeType("INTEGER");
  std::vector<PAttribute> list{attribute};
  list.push_back(attribute);
  attribute.setPAttributeName("B");
  attribute.setPAttributeKey();
  attribute.setPAttributeSize(5);
  for (const PAttribute& copy : list) {
    EXPECT_EQ(copy.getPAttribute(), "A");
    EXPECT_EQ(copy.getPAttributeType(), "INTEGER");
    EXPECT_FALSE(copy.getPAttributeKey());
    EXPECT_EQ(copy.getPAttributeSize(), 0);
  }
  PComparison comparison;
  comparison.setPComparison("l", "=", "r");
  PComparison copy = comparison;
  comparison.setPComparison("x", "<", "y");
  EXPECT_EQ(copy.left().getPOperand(), "l");
  EXPECT_EQ(copy.op().getPOp(), "=");
  EXPECT_EQ(copy.right().getPOperand(), "r");
}

}  // namespace

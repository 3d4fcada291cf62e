/*
 * Checks the records that hold the pieces of a statement: a text field reads "~" until it is set,
 * and a comparison is made of two operands around an operator.
 */
#include "parser/parse_records.h"

#include <gtest/gtest.h>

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
  // The comparison's parts start out as unset as records made alone.
  PComparison comparison;
  EXPECT_EQ(comparison.left().getPOperand(), "~");
  EXPECT_EQ(comparison.op().getPOp(), "~");
  EXPECT_EQ(comparison.right().getPOperand(), "~");
}

TEST(ParseRecordsTest, SetPComparisonTakesLeftThenOperatorThenRight) {
  PComparison comparison;
  // Three different letters, so that swapped positions show.
  comparison.setPComparison("a", "b", "c");
  EXPECT_EQ(comparison.left().getPOperand(), "a");
  EXPECT_EQ(comparison.op().getPOp(), "b");
  EXPECT_EQ(comparison.right().getPOperand(), "c");
}

// A second call must not toggle the flag back.
TEST(ParseRecordsTest, KeyOnceSetStaysSet) {
  PAttribute attribute;
  attribute.setPAttributeKey();
  attribute.setPAttributeKey();
  EXPECT_TRUE(attribute.getPAttributeKey());
}

}  // namespace

/*
 * Checks the hash index over tuples of a relation: hashing, lookup by value, removal of duplicates
 * and growth. An index is built over one or two relations and filled by position, with a hash
 * supplied by the caller or through its bulk calls. Lookups then pass a probe relation, a position
 * and that tuple's hash, so the probe need not be the indexed relation. Several tests give every
 * tuple the hash 42, leaving value comparison alone to decide.
 */
#include "engine/tuple_index.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "relations.h"

namespace {

TEST(TupleIndexTest, EqualTuplesHashAlikeWhateverRelationHoldsThem) {
  Relation left = makeRelation("L", {"A", "B"}, {{"x", "yz"}, {"", ""}});
  Relation right("R", {Attribute("C", "INTEGER", true, 3), Attribute("D", "INTEGER", false, 9)});
  right.insertTuple({"q", "q"});
  right.insertTuple({"x", "yz"});
  right.insertTuple({"", ""});
  EXPECT_EQ(TupleIndex::hashTuple(left, 0), TupleIndex::hashTuple(right, 1));
  EXPECT_EQ(TupleIndex::hashTuple(left, 1), TupleIndex::hashTuple(right, 2));
}

TEST(TupleIndexTest, FindsTuplesByValueAndNotByHashAlone) {
  Relation rows = makeRelation("R", {"A", "B"}, {{"k", "1"}, {"k", "2"}, {"k1", ""}});
  // The probe {"k", ""} shares a field with several stored tuples but equals none, so a match
  // needs both fields equal.
  Relation probe = makeRelation("P", {"A", "B"}, {{"k", "2"}, {"k", "3"}, {"k", ""}, {"k1", ""}});
  // Every tuple under one hash: only a comparison of the values can tell them apart.
  TupleIndex colliding(rows, 0);
  for (std::size_t i = 0; i < rows.tupleCount(); ++i) colliding.insert(i, 42);
  EXPECT_TRUE(colliding.contains(probe, 0, 42));
  EXPECT_FALSE(colliding.contains(probe, 1, 42));
  EXPECT_FALSE(colliding.contains(probe, 2, 42));
  EXPECT_TRUE(colliding.contains(probe, 3, 42));
}

TEST(TupleIndexTest, InsertFirstOfEqualLeavesTheFirstFlaggedTupleOfEachValue) {
  Relation rows = makeRelation(
      "R", {"A", "B"}, {{"k", "1"}, {"k", "2"}, {"k", "1"}, {"k1", ""}, {"k", "2"}, {"k", "1"}});
  // One hash for all: equal values, not equal hashes, make tuples one.
  std::vector<std::uint64_t> hashes(rows.tupleCount(), 42);
  // Tuple 0 is unflagged, so tuple 2, also {"k", "1"}, counts as the first of its value and keeps
  // its flag, while 5 loses its own; 4 loses to 1.
  TupleMask flags = {0, 1, 1, 1, 1, 1};
  TupleIndex index(rows, 4);
  index.insertFirstOfEqual(flags, hashes);
  EXPECT_EQ(flags, (TupleMask{0, 1, 1, 1, 0, 0}));
  EXPECT_TRUE(index.contains(rows, 0, 42));
  EXPECT_TRUE(index.contains(rows, 3, 42));
}

TEST(TupleIndexTest, InsertNewFlagsTheFirstOfEachTupleThatTheFirstRelationLacks) {
  Relation first = makeRelation("F", {"A", "B"}, {{"k", "1"}, {"k1", ""}});
  // Enough tuples that they are placed on every core, equal ones far apart and near.
  Relation then = makeRelation("T", {"A", "B"});
  TupleMask expected;
  // Tuples 7 and 14 are both {"x", "1"}, near each other; 2 and 80002 are both {"x", "2"}, far
  // apart.
  for (int i = 0; i < 100000; ++i) {
    std::string key = std::to_string(i % 40000);
    then.insertTuple({i % 3 == 0 ? "k" : "x", i % 7 == 0 ? "1" : key});
    expected.push_back(0);
  }
  // Seeding the set with the first relation's tuples makes {"k", "1"}, at every multiple of 21,
  // never count as new.
  std::set<Tuple> met = {first.getTuple(0), first.getTuple(1)};
  for (std::size_t i = 0; i < then.tupleCount(); ++i)
    expected[i] = met.insert(then.getTuple(static_cast<std::int32_t>(i))).second;
  TupleIndex index(first, then, first.tupleCount() + then.tupleCount());
  index.insertAll();
  TupleMask fresh(then.tupleCount());
  index.insertNew(fresh);
  EXPECT_TRUE(fresh == expected);
  EXPECT_TRUE(index.contains(then, 0, TupleIndex::hashTuple(then, 0)));
}

TEST(TupleIndexTest, KeepsFindingTuplesAsItGrowsPastItsFirstSize) {
  Relation rows = makeRelation("R", {"A"});
  TupleIndex index(rows, 1);
  for (int i = 0; i < 5000; ++i) {
    // The tuple must be stored before it is indexed, because its hash is read from the relation by
    // position.
    rows.insertTuple({std::to_string(i)});
    index.insert(rows.tupleCount() - 1, TupleIndex::hashTuple(rows, rows.tupleCount() - 1));
  }
  Relation probe = makeRelation("P", {"A"}, {{"0"}, {"4999"}, {"2500"}, {"5000"}, {"-1"}});
  for (std::size_t i = 0; i < probe.tupleCount(); ++i) {
    bool expected = i < 3;
    EXPECT_EQ(index.contains(probe, i, TupleIndex::hashTuple(probe, i)), expected)
        << probe.getTuple(static_cast<std::int32_t>(i))[0];
  }
}

}  // namespace

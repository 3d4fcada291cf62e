#pragma once

#include <cstdint>
#include <vector>

#include "table/relation.h"

// A hash set of the tuples of one relation, held as their indices, so that union and difference
// find a tuple in expected constant time and keep the order they are specified with.
class TupleIndex {
 public:
  // Indexes tuples of `rows`; the relation may grow while indexed, but tuples must not move.
  TupleIndex(const Relation& rows, std::size_t expectedTuples);

  static std::uint64_t hashTuple(const Relation& relation, std::size_t index);
  void insert(std::size_t row, std::uint64_t hash);
  // Inserts every tuple the relation holds now.
  void insertAll();
  // True when an indexed tuple equals tuple `index` of `probe`, whose hash is `hash`.
  bool contains(const Relation& probe, std::size_t index, std::uint64_t hash) const;

 private:
  struct Slot {
    std::uint64_t hash;
    std::uint32_t row;  // kEmpty marks a free slot
  };
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  void grow();

  const Relation& rows_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

#include "engine/tuple_index.h"

#include <bit>
#include <functional>
#include <string_view>

TupleIndex::TupleIndex(const Relation& rows, std::size_t expectedTuples) : rows_(rows) {
  slots_.assign(std::bit_ceil(std::max<std::size_t>(16, expectedTuples * 2)), Slot{0, kEmpty});
}

std::uint64_t TupleIndex::hashTuple(const Relation& relation, std::size_t index) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull;
  for (const Attribute& column : relation.attributes()) {
    hash ^= std::hash<std::string_view>{}(column.cell(index));
    hash *= 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  }
  return hash;
}

void TupleIndex::insert(std::size_t row, std::uint64_t hash) {
  if ((used_ + 1) * 2 > slots_.size()) grow();
  std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].row != kEmpty) i = (i + 1) & mask;
  slots_[i] = Slot{hash, static_cast<std::uint32_t>(row)};
  ++used_;
}

void TupleIndex::insertAll() {
  for (std::size_t i = 0; i < rows_.tupleCount(); ++i) insert(i, hashTuple(rows_, i));
}

bool TupleIndex::contains(const Relation& probe, std::size_t index, std::uint64_t hash) const {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].row != kEmpty; i = (i + 1) & mask)
    if (slots_[i].hash == hash && rows_.tuplesEqual(slots_[i].row, probe, index)) return true;
  return false;
}

void TupleIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{0, kEmpty});
  used_ = 0;
  for (const Slot& slot : old)
    if (slot.row != kEmpty) insert(slot.row, slot.hash);
}

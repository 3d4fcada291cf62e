#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/cancellation.h"
#include "base/thread_pool.h"
#include "table/relation.h"

// A hash set of the tuples of one relation, held as their indices, so that union and difference
// find a tuple in expected constant time and keep the order they were added in. A slot is
// 8 bytes, so that a table of millions of tuples stays as small as the cache allows.
class TupleIndex {
 public:
  // Indexes tuples of `rows`; the relation may grow while indexed, but tuples must not move.
  TupleIndex(const Relation& rows, std::size_t expectedTuples);
  // Indexes the tuples of `rows` and then those of `then`, which stand as rows past the last of
  // `rows`, so that one index serves for both: neither relation may grow while indexed.
  TupleIndex(const Relation& rows, const Relation& then, std::size_t expectedTuples);

  static std::uint64_t hashTuple(const Relation& relation, std::size_t index);
  // The hashes of tuples `begin` up to `end` into hashes[0...], column by column, each column's
  // values walked in order: what hashTuple gives each.
  static void hashTuples(const Relation& relation, std::size_t begin, std::size_t end,
                         std::uint64_t* hashes);
  // Calls use(i, hash) for each tuple i of `relation`, hashing a batch ahead and fetching the
  // slots they start at, so that the probes do not wait on memory one by one.
  template <typename Use>
  void forEachHashed(const Relation& relation, Use use) const {
    forEachHashedIn(relation, 0, relation.tupleCount(), use);
  }
  // The same for tuples `begin` up to `end`.
  template <typename Use>
  void forEachHashedIn(const Relation& relation, std::size_t begin, std::size_t end, Use use) const;
  // Calls use(i, hash) for every tuple i of `relation`, cut into ranges that run on every core:
  // `use` may only look the index up, and write what belongs to tuple i alone.
  template <typename Use>
  void forEachHashedOnCores(const Relation& relation, Use use) const {
    thread_pool::forEachRange(
        relation.tupleCount(), kGrain,
        [&](std::size_t begin, std::size_t end) { forEachHashedIn(relation, begin, end, use); });
  }

  // Indexes tuple `row` of the indexed relation under `hash` unless an equal tuple is indexed
  // already. Growing the index hashes its rows anew with hashTuple, so any other hash holds only
  // until then.
  void insert(std::size_t row, std::uint64_t hash) { insertIfAbsent(rows_, row, hash, row); }
  // Indexes `row` for tuple `index` of `probe`, whose hash is `hash`, unless an equal tuple is
  // indexed already; true when it was absent. The looking and the placing walk the slots once,
  // so `row` may be a tuple the caller appends afterwards.
  bool insertIfAbsent(const Relation& probe, std::size_t index, std::uint64_t hash,
                      std::size_t row);
  // Inserts every tuple the relation holds now, on every core when the index has room for them
  // all; the first of equal tuples stands for them.
  void insertAll();
  // REQUIRES: nothing indexed yet, and room for every flagged tuple without growing. Indexes the
  // tuples of the indexed relation whose flag is set, on every core, `hashes` holding each
  // one's hash; then leaves set only the flag of the first of each set of equal tuples.
  void insertFirstOfEqual(TupleMask& flags, const std::vector<std::uint64_t>& hashes);
  // REQUIRES: made with `then`, every tuple of `rows` indexed by insertAll(), room for every
  // tuple of `then` without growing, `fresh` one zero a tuple of `then`. Indexes on every core
  // each tuple of `then` that no tuple of `rows` equals, the first of equal ones standing for
  // them, and sets the flag of each tuple that so stands.
  void insertNew(TupleMask& fresh);
  // True when an indexed tuple equals tuple `index` of `probe`, whose hash is `hash`.
  bool contains(const Relation& probe, std::size_t index, std::uint64_t hash) const {
    return rowOf(probe, index, hash) != kNoRow;
  }
  // The indexed row that stands for tuple `index` of `probe`, whose hash is `hash`, or kNoRow.
  static constexpr std::size_t kNoRow = SIZE_MAX;
  std::size_t rowOf(const Relation& probe, std::size_t index, std::uint64_t hash) const;
  // How many distinct tuples are indexed.
  std::size_t size() const { return used_; }

 private:
  struct alignas(8) Slot {
    std::uint32_t tag;  // the hash's high half
    std::uint32_t row;  // kEmpty marks a free slot
  };
  static constexpr std::size_t kGrain = 1 << 14;  // tuples a thread takes at a time
  static constexpr std::uint32_t kEmpty = UINT32_MAX;
  // The slots that `tuples` need: at most two thirds are used, so that a probe mostly ends
  // within the cache line it starts in.
  static std::size_t roomFor(std::size_t tuples) { return tuples + tuples / 2 + 1; }
  // The hash's low half; its high half places it.
  static std::uint32_t tagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash); }
  // A hash's first slot, from its high half, which the tag leaves out: any count of slots will
  // do, so that a large index needs no more than its tuples.
  std::size_t home(std::uint64_t hash) const {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * size_) >> 64);
  }
  std::size_t after(std::size_t slot) const { return slot + 1 == size_ ? 0 : slot + 1; }
  void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[home(hash)]); }
  // Fetches the tuple that each hash's first slot holds, when its tag is the hash's: the
  // comparison that follows then finds it at hand.
  void prefetchCandidates(const std::uint64_t* hashes, std::size_t count) const;
  void allocate(std::size_t count);
  // How a row placed while other threads place rows too ended: in a free slot, in the slot of a
  // later equal row, or behind an earlier equal row, which stands for it.
  enum class Placed { kFree, kReplacing, kBehind };
  // insertIfAbsent of a row of the index while other threads place rows too, in an index that
  // does not grow. The row it replaces goes to `replaced`.
  Placed placeShared(std::size_t row, std::uint64_t hash, std::uint32_t& replaced);
  // Row `row` of the index: a tuple of rows_ or of then_.
  std::pair<const Relation*, std::size_t> tupleAt(std::size_t row) const;
  // True when rows `a` and `b` of the index hold equal tuples.
  bool rowsEqual(std::size_t a, std::size_t b) const;
  // Calls placeRange(begin, end) over ranges of [0, count) on every core, each telling how many
  // rows it placed.
  template <typename PlaceRange>
  void placeOnCores(std::size_t count, PlaceRange placeRange);
  void grow();

  const Relation& rows_;
  const Relation* then_ = nullptr;
  std::size_t thenFrom_ = 0;  // the row that tuple 0 of then_ stands as
  std::unique_ptr<Slot[]> slots_;
  std::size_t size_ = 0;  // slots
  std::size_t used_ = 0;
};

template <typename PlaceRange>
void TupleIndex::placeOnCores(std::size_t count, PlaceRange placeRange) {
  std::atomic<std::size_t> placed{0};
  thread_pool::forEachRange(
      count, kGrain, [&](std::size_t begin, std::size_t end) { placed += placeRange(begin, end); });
  used_ += placed;
}

// Batch k is hashed and its slots fetched while batch k - 1's candidates are fetched and batch
// k - 2 is used, so that each waits on memory while other work goes on.
template <typename Use>
void TupleIndex::forEachHashedIn(const Relation& relation, std::size_t begin, std::size_t end,
                                 Use use) const {
  constexpr std::size_t kBatch = 16;
  std::uint64_t hashes[3][kBatch];
  std::size_t batches = (end - begin + kBatch - 1) / kBatch;
  auto first = [&](std::size_t k) { return begin + k * kBatch; };
  auto last = [&](std::size_t k) { return std::min(end, first(k) + kBatch); };
  for (std::size_t k = 0; k < batches + 2; ++k) {
    if (k % 256 == 0) cancellation::check();
    if (k < batches) {
      hashTuples(relation, first(k), last(k), hashes[k % 3]);
      for (std::size_t i = 0; i < last(k) - first(k); ++i) prefetch(hashes[k % 3][i]);
    }
    if (k >= 1 && k <= batches) prefetchCandidates(hashes[(k - 1) % 3], last(k - 1) - first(k - 1));
    if (k >= 2)
      for (std::size_t i = first(k - 2); i < last(k - 2); ++i)
        use(i, hashes[(k - 2) % 3][i - first(k - 2)]);
  }
}

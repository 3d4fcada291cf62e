#include "engine/tuple_index.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/atomic_ref.h"
#include "base/platform.h"

namespace {

// Chosen afresh by every run: values crafted to collide under one seed land apart under
// another, so no input can turn the index's expected constant time into a linear scan.
std::uint64_t randomSeed() {
  std::uint64_t seed;
  if (platform::systemRandom(&seed, sizeof seed)) return seed;
  // No entropy yet (early boot): what an input still cannot know or choose.
  auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return now ^ reinterpret_cast<std::uintptr_t>(&seed) ^
         (std::uint64_t{static_cast<unsigned>(::getpid())} << 32);
}

const std::uint64_t kSeed = randomSeed();

std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  __uint128_t product = static_cast<__uint128_t>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Cells are mostly short: they are read in whole words, never byte by byte.
std::uint64_t hashCell(std::string_view cell, std::uint64_t hash) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(cell.data());
  std::size_t size = cell.size();
  hash = mix(hash ^ size, 0x9E3779B97F4A7C15ull);
  std::uint64_t word;
  if (size >= 8) {
    for (std::size_t i = 0; i + 8 < size; i += 8) {
      std::memcpy(&word, bytes + i, 8);
      hash = mix(hash ^ word, 0xBF58476D1CE4E5B9ull);
    }
    std::memcpy(&word, bytes + size - 8, 8);
  } else if (size >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, bytes, 4);
    std::memcpy(&tail, bytes + size - 4, 4);
    word = (std::uint64_t{head} << 32) | tail;
  } else if (size > 0) {
    word =
        (std::uint64_t{bytes[0]} << 16) | (std::uint64_t{bytes[size >> 1]} << 8) | bytes[size - 1];
  } else {
    return hash;
  }
  return mix(hash ^ word, 0x94D049BB133111EBull);
}

// A number's prefix mixes it in as a multiplier of its own, found once for a run of numbers that
// share the prefix: then a number costs one multiplication.
std::uint64_t prefixKey(std::string_view prefix) { return hashCell(prefix, kSeed) | 1; }

std::uint64_t hashNumber(std::uint64_t key, std::uint64_t number, std::uint64_t hash) {
  return mix(hash ^ number, key);
}

}  // namespace

TupleIndex::TupleIndex(const Relation& rows, std::size_t expectedTuples) : rows_(rows) {
  allocate(std::max<std::size_t>(16, roomFor(expectedTuples)));
}

TupleIndex::TupleIndex(const Relation& rows, const Relation& then, std::size_t expectedTuples)
    : TupleIndex(rows, expectedTuples) {
  then_ = &then;
  thenFrom_ = rows.tupleCount();
}

// A table of millions of slots is probed at random: on huge pages the probes miss the TLB far
// less. That pays on one core, and on every core for a table whose page table outgrows the
// caches; for a smaller one the kernel's making the pages while every core faults them in costs
// more than it spares. The advice must come before the slots are first touched.
void TupleIndex::allocate(std::size_t count) {
  slots_.reset();
  slots_.reset(new Slot[count]);  // left unset, as make_unique_for_overwrite would
  constexpr std::size_t kHugeOnCores = std::size_t{64} << 20;  // bytes of slots
  if (thread_pool::threads() == 1 || count * sizeof(Slot) >= kHugeOnCores) {
    constexpr std::uintptr_t kHugePage = 2 << 20;
    auto begin =
        (reinterpret_cast<std::uintptr_t>(slots_.get()) + kHugePage - 1) & ~(kHugePage - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(slots_.get() + count)) & ~(kHugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
  thread_pool::forEachRange(count, kGrain * 4, [&](std::size_t begin, std::size_t end) {
    std::fill(slots_.get() + begin, slots_.get() + end, Slot{0, kEmpty});
  });
  size_ = count;
}

std::uint64_t TupleIndex::hashTuple(const Relation& relation, std::size_t index) {
  std::uint64_t hash;
  hashTuples(relation, index, index + 1, &hash);
  return hash;
}

// A value that is a prefix and a number is hashed as those, however its column holds it, so
// that a column holding numbers hashes them without writing them out.
void TupleIndex::hashTuples(const Relation& relation, std::size_t begin, std::size_t end,
                            std::uint64_t* hashes) {
  std::fill(hashes, hashes + (end - begin), kSeed);
  for (const Attribute& column : relation.attributes()) {
    std::string_view keyed;  // the prefix whose key `key` is
    std::uint64_t key = prefixKey(keyed);
    column.forEachHeldIn(
        begin, end,
        [&](std::size_t i, std::string_view value) {
          NumberText number;
          std::uint64_t& hash = hashes[i - begin];
          hash = NumberText::split(value, number)
                     ? hashNumber(prefixKey(number.prefix), number.number, hash)
                     : hashCell(value, hash);
        },
        [&](std::size_t i, std::string_view prefix, std::uint64_t number) {
          if (prefix.data() != keyed.data() || prefix.size() != keyed.size())
            key = prefixKey(keyed = prefix);
          hashes[i - begin] = hashNumber(key, number, hashes[i - begin]);
        });
  }
}

bool TupleIndex::insertIfAbsent(const Relation& probe, std::size_t index, std::uint64_t hash,
                                std::size_t row) {
  if (roomFor(used_ + 1) > size_) grow();
  std::uint32_t tag = tagOf(hash);
  std::size_t i = home(hash);
  // One row stands for all copies of a tuple: indexing every copy would make a run of equal
  // tuples one probe sequence that each further copy walks to its end, quadratic in the copies.
  for (; slots_[i].row != kEmpty; i = after(i))
    if (slots_[i].tag == tag && rows_.tuplesEqual(slots_[i].row, probe, index)) return false;
  assert(row < kEmpty);  // results are refused past 2^31-1 tuples before they are built
  slots_[i] = Slot{tag, static_cast<std::uint32_t>(row)};
  ++used_;
  return true;
}

void TupleIndex::insertAll() {
  std::size_t count = rows_.tupleCount();
  if (roomFor(used_ + count) > size_ || thread_pool::threads() == 1) {
    forEachHashed(rows_, [&](std::size_t i, std::uint64_t hash) { insert(i, hash); });
    return;
  }
  placeOnCores(count, [&](std::size_t begin, std::size_t end) {
    std::size_t placed = 0;
    std::uint32_t replaced;
    forEachHashedIn(rows_, begin, end, [&](std::size_t i, std::uint64_t hash) {
      placed += placeShared(i, hash, replaced) == Placed::kFree;
    });
    return placed;
  });
}

// A tuple's flag is set before it is placed and cleared by whichever thread takes its slot from
// it later, so the last word on each flag is that of the slot's final holder.
void TupleIndex::insertNew(TupleMask& fresh) {
  assert(then_ != nullptr && used_ <= rows_.tupleCount() && fresh.size() == then_->tupleCount() &&
         roomFor(used_ + fresh.size()) <= size_);
  auto flag = [&](std::size_t i, std::uint8_t value) {
    AtomicRef<std::uint8_t>(fresh[i]).store(value, std::memory_order_relaxed);
  };
  placeOnCores(fresh.size(), [&](std::size_t begin, std::size_t end) {
    std::size_t placed = 0;
    std::uint32_t replaced;
    forEachHashedIn(*then_, begin, end, [&](std::size_t i, std::uint64_t hash) {
      flag(i, 1);
      switch (placeShared(thenFrom_ + i, hash, replaced)) {
        case Placed::kFree:
          ++placed;
          break;
        case Placed::kReplacing:
          flag(replaced - thenFrom_, 0);
          break;
        case Placed::kBehind:
          flag(i, 0);
      }
    });
    return placed;
  });
}

void TupleIndex::insertFirstOfEqual(TupleMask& flags, const std::vector<std::uint64_t>& hashes) {
  assert(used_ == 0 &&
         roomFor(static_cast<std::size_t>(std::count(flags.begin(), flags.end(), 1))) <= size_);
  placeOnCores(flags.size(), [&](std::size_t begin, std::size_t end) {
    std::size_t placed = 0;
    std::uint32_t replaced;
    cancellation::forEachIndex(end - begin, [&](std::size_t i) {
      if (flags[begin + i])
        placed += placeShared(begin + i, hashes[begin + i], replaced) == Placed::kFree;
    });
    return placed;
  });
  // Each slot now holds the first of its tuple's rows.
  std::fill(flags.begin(), flags.end(), 0);
  thread_pool::forEachRange(size_, kGrain * 4, [&](std::size_t begin, std::size_t end) {
    cancellation::forEachIndex(end - begin, [&](std::size_t i) {
      const Slot& slot = slots_[begin + i];
      if (slot.row != kEmpty) flags[slot.row] = 1;
    });
  });
}

// Of equal tuples the lowest row stands for them all, whatever order the threads place them in.
TupleIndex::Placed TupleIndex::placeShared(std::size_t row, std::uint64_t hash,
                                           std::uint32_t& replaced) {
  const Slot mine{tagOf(hash), static_cast<std::uint32_t>(row)};
  for (std::size_t i = home(hash);; i = after(i)) {
    AtomicRef<Slot> slot(slots_[i]);
    Slot seen = slot.load(std::memory_order_acquire);
    // A slot another thread fills meanwhile is looked at again.
    while (seen.row == kEmpty)
      if (slot.compare_exchange_weak(seen, mine, std::memory_order_acq_rel,
                                     std::memory_order_acquire))
        return Placed::kFree;
    if (seen.tag == mine.tag && rowsEqual(seen.row, row)) {
      // Only a lower row of the same tuple ever replaces a row.
      while (seen.row > mine.row)
        if (slot.compare_exchange_weak(seen, mine, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
          replaced = seen.row;
          return Placed::kReplacing;
        }
      return Placed::kBehind;
    }
  }
}

void TupleIndex::prefetchCandidates(const std::uint64_t* hashes, std::size_t count) const {
  for (std::size_t i = 0; i < count; ++i) {
    // Read as the threads placing rows write it: the slot may be filled meanwhile.
    Slot slot = AtomicRef<Slot>(slots_[home(hashes[i])]).load(std::memory_order_relaxed);
    if (slot.row == kEmpty || slot.tag != tagOf(hashes[i])) continue;
    auto [relation, index] = tupleAt(slot.row);
    relation->prefetchTuple(index);
  }
}

std::pair<const Relation*, std::size_t> TupleIndex::tupleAt(std::size_t row) const {
  if (then_ == nullptr || row < thenFrom_) return {&rows_, row};
  return {then_, row - thenFrom_};
}

bool TupleIndex::rowsEqual(std::size_t a, std::size_t b) const {
  auto [left, i] = tupleAt(a);
  auto [right, j] = tupleAt(b);
  return left->tuplesEqual(i, *right, j);
}

std::size_t TupleIndex::rowOf(const Relation& probe, std::size_t index, std::uint64_t hash) const {
  std::uint32_t tag = tagOf(hash);
  for (std::size_t i = home(hash); slots_[i].row != kEmpty; i = after(i))
    if (slots_[i].tag == tag && rows_.tuplesEqual(slots_[i].row, probe, index))
      return slots_[i].row;
  return kNoRow;
}

// A slot keeps only half of its hash, so the tuples are hashed again to find their new places.
void TupleIndex::grow() {
  std::unique_ptr<Slot[]> old = std::move(slots_);
  std::size_t size = size_;
  allocate(size * 2);
  used_ = 0;
  for (std::size_t i = 0; i < size; ++i)
    if (old[i].row != kEmpty) insert(old[i].row, hashTuple(rows_, old[i].row));
}

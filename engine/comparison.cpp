#include "engine/comparison.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <utility>

#include "base/atomic_ref.h"
#include "base/cancellation.h"
#include "base/thread_pool.h"
#include "engine/tuple_index.h"

std::optional<std::vector<std::size_t>> columnsByName(const Relation& first,
                                                      const Relation& second) {
  const std::vector<Attribute>& a = first.attributes();
  const std::vector<Attribute>& b = second.attributes();
  if (a.size() != b.size() || first.sameAttributeNames(second)) return std::nullopt;
  std::vector<std::size_t> order(a.size());
  std::vector<bool> taken(b.size(), false);
  for (std::size_t j = 0; j < a.size(); ++j) {
    std::size_t k = 0;
    while (k < b.size() && (taken[k] || b[k].name() != a[j].name())) ++k;
    if (k == b.size()) return std::nullopt;
    taken[k] = true;
    order[j] = k;
  }
  return order;
}

Relation arranged(Relation relation, const std::vector<std::size_t>& order) {
  std::vector<Attribute> columns;
  columns.reserve(order.size());
  for (std::size_t k : order) columns.push_back(std::move(relation.attribute(k)));
  return Relation(relation.tableName(), std::move(columns));
}

bool textBefore(const Relation& r, std::size_t a, const Relation& s, std::size_t b) {
  for (std::size_t j = 0; j < r.attributes().size(); ++j) {
    Cell x = r.attribute(j).cell(a);
    Cell y = s.attribute(j).cell(b);
    if (int order = x.view().compare(y.view())) return order < 0;
  }
  return false;
}

namespace {

// A tuple count: a relation holds fewer than 2^31 tuples.
using Count = std::uint32_t;
// As union's: fewer than four slots of 8 bytes a tuple.
constexpr double kIndexBytesPerTuple = 4 * 8;
constexpr std::size_t kGrain = 1 << 14;  // tuples a thread takes at a time

// Adds one to counts[at]; what it held before.
Count countAt(std::vector<Count>& counts, std::size_t at) {
  return AtomicRef<Count>(counts[at]).fetch_add(1, std::memory_order_relaxed);
}

// What the comparison asks of the budget, its total held to half of the machine as a result is.
class Requests {
 public:
  explicit Requests(const MemoryBudget& budget) : budget_(budget) {}
  void ask(double bytes) {
    total_ += bytes;
    budget_.ask({.bytes = bytes, .what = "comparison", .total = total_});
  }

 private:
  const MemoryBudget& budget_;
  double total_ = 0;
};

// How often each distinct tuple of `rows` occurs, at the row `index` keeps for it, among the
// tuples flagged in `only` (all without it); empty when each occurs once.
std::vector<Count> occurrences(const TupleIndex& index, const Relation& rows, std::size_t flagged,
                               const TupleMask* only = nullptr) {
  if (index.size() == flagged) return {};
  std::vector<Count> counts(rows.tupleCount());
  index.forEachHashedOnCores(rows, [&](std::size_t i, std::uint64_t hash) {
    if (!only || (*only)[i]) countAt(counts, index.rowOf(rows, i, hash));
  });
  return counts;
}

// The second's tuples looked up among the first's.
struct Probed {
  std::vector<Count> matched;     // at the first's row that stands for each tuple
  TupleMask fresh;                // the second's tuples that the first lacks
  std::size_t rowsMatched = 0;    // the first's rows that some tuple of the second matched
  std::size_t tuplesMatched = 0;  // the second's tuples that matched one
};

Probed probe(const TupleIndex& index, std::size_t firstTuples, const Relation& second) {
  Probed probed{std::vector<Count>(firstTuples), TupleMask(second.tupleCount())};
  std::atomic<std::size_t> rows{0}, tuples{0};
  thread_pool::forEachRange(second.tupleCount(), kGrain, [&](std::size_t begin, std::size_t end) {
    std::size_t rowsHere = 0, tuplesHere = 0;
    index.forEachHashedIn(second, begin, end, [&](std::size_t j, std::uint64_t hash) {
      std::size_t row = index.rowOf(second, j, hash);
      if (row == TupleIndex::kNoRow) return void(probed.fresh[j] = 1);
      ++tuplesHere;
      rowsHere += countAt(probed.matched, row) == 0;
    });
    rows += rowsHere;
    tuples += tuplesHere;
  });
  probed.rowsMatched = rows;
  probed.tuplesMatched = tuples;
  return probed;
}

// One range's share of the verdict, or all of it.
struct Share {
  Excess firstHas;
  Excess secondHas;
  bool sameSet = true;
};

// The verdict gathered range by range on every core, each side's list kept to the first
// `listed` by text.
class Gathering {
 public:
  explicit Gathering(std::size_t listed) : listed_(listed) {}

  // Calls visit(i, share) for each i below `count`, a share a range.
  template <typename Visit>
  void over(std::size_t count, Visit visit) {
    thread_pool::forEachRange(count, kGrain, [&](std::size_t begin, std::size_t end) {
      Share share;
      cancellation::forEachIndex(end - begin, [&](std::size_t i) { visit(begin + i, share); });
      std::lock_guard<std::mutex> lock(mutex_);
      merge(share.firstHas, total_.firstHas);
      merge(share.secondHas, total_.secondHas);
      total_.sameSet &= share.sameSet;
    });
  }

  void note(Excess& excess, const Excess::Tuple& tuple) const {
    ++excess.distinct;
    excess.tuples += tuple.times;
    offer(excess.listed, tuple);
  }

  TupleComparison verdict() {
    for (Excess* excess : {&total_.firstHas, &total_.secondHas})
      std::sort_heap(excess->listed.begin(), excess->listed.end(), before);
    return {total_.sameSet, std::move(total_.firstHas), std::move(total_.secondHas)};
  }

 private:
  static bool before(const Excess::Tuple& a, const Excess::Tuple& b) {
    return textBefore(*a.relation, a.index, *b.relation, b.index);
  }
  // A heap whose top is the last by text that it keeps.
  void offer(std::vector<Excess::Tuple>& heap, const Excess::Tuple& tuple) const {
    if (heap.size() < listed_) {
      heap.push_back(tuple);
      return std::push_heap(heap.begin(), heap.end(), before);
    }
    if (heap.empty() || !before(tuple, heap.front())) return;
    std::pop_heap(heap.begin(), heap.end(), before);
    heap.back() = tuple;
    std::push_heap(heap.begin(), heap.end(), before);
  }
  void merge(const Excess& part, Excess& into) const {
    into.distinct += part.distinct;
    into.tuples += part.tuples;
    for (const Excess::Tuple& tuple : part.listed) offer(into.listed, tuple);
  }

  std::size_t listed_;
  std::mutex mutex_;
  Share total_;
};

// Each distinct tuple of the first, held `own` times (once when empty) and `matched` times in
// the second.
void gatherFirst(Gathering& gathering, const Relation& first, const std::vector<Count>& own,
                 const std::vector<Count>& matched) {
  gathering.over(first.tupleCount(), [&](std::size_t i, Share& share) {
    Count a = own.empty() ? 1 : own[i];
    if (a == 0) return;  // another row stands for the tuple
    Count b = matched[i];
    share.sameSet &= b > 0;
    if (a > b) gathering.note(share.firstHas, {&first, i, a - b});
    if (b > a) gathering.note(share.secondHas, {&first, i, b - a});
  });
}

// The second's tuples that the first lacks, the first of equal ones flagged in `fresh`, each
// held `own` times (once when empty).
void gatherFresh(Gathering& gathering, const Relation& second, const TupleMask& fresh,
                 const std::vector<Count>& own) {
  gathering.over(second.tupleCount(), [&](std::size_t j, Share& share) {
    if (!fresh[j]) return;
    share.sameSet = false;
    gathering.note(share.secondHas, {&second, j, own.empty() ? 1 : own[j]});
  });
}

// The second's tuples that the first lacks: an index of them, the first of equal ones flagged,
// and how often each occurs. Their hashes are taken again rather than kept from the probe, so
// that second operands the first holds whole cost no hashes at all.
void gatherAllFresh(Gathering& gathering, Requests& requests, const Relation& second,
                    Probed& probed) {
  auto fresh = static_cast<std::size_t>(std::count(probed.fresh.begin(), probed.fresh.end(), 1));
  if (fresh == 0) return;
  requests.ask(kIndexBytesPerTuple * static_cast<double>(fresh) +
               (sizeof(std::uint64_t) + 1 + sizeof(Count)) *
                   static_cast<double>(second.tupleCount()));
  TupleIndex index(second, fresh);
  std::vector<std::uint64_t> hashes(second.tupleCount());
  index.forEachHashedOnCores(second, [&](std::size_t j, std::uint64_t hash) { hashes[j] = hash; });
  TupleMask wasFresh = probed.fresh;
  index.insertFirstOfEqual(probed.fresh, hashes);
  std::vector<Count> own = occurrences(index, second, fresh, &wasFresh);
  gatherFresh(gathering, second, probed.fresh, own);
}

}  // namespace

TupleComparison compareTuples(const MemoryBudget& budget, const Relation& first,
                              const Relation& second, std::size_t listed) {
  auto n = static_cast<double>(first.tupleCount());
  auto m = static_cast<double>(second.tupleCount());
  Requests requests(budget);
  requests.ask((kIndexBytesPerTuple + sizeof(Count)) * n + m);
  TupleIndex index(first, first.tupleCount());
  index.insertAll();
  if (index.size() < first.tupleCount()) requests.ask(sizeof(Count) * n);
  std::vector<Count> own = occurrences(index, first, first.tupleCount());
  Probed probed = probe(index, first.tupleCount(), second);
  Gathering gathering(listed);
  // Each of the first's tuples once, each matched once: nothing of the first to list.
  bool eachOnce = own.empty() && probed.rowsMatched == first.tupleCount() &&
                  probed.tuplesMatched == first.tupleCount();
  if (!eachOnce) gatherFirst(gathering, first, own, probed.matched);
  gatherAllFresh(gathering, requests, second, probed);
  return gathering.verdict();
}

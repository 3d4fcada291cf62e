#include "engine/operators.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/cancellation.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/thread_pool.h"
#include "engine/tuple_index.h"

// projection: the picked columns, copied whole.
void askToBuild(const MemoryBudget& budget, const MemoryRequest& request) {
  budget.ask(request);
  out().beforeLongWork();
}

Relation projection(const MemoryBudget& budget, const std::vector<std::string_view>& names,
                    const Relation& relation, std::vector<std::string_view>* skipped) {
  // The columns of each name, in their order, through an index: the first of the name, then
  // each one's next of the same name.
  const std::vector<Attribute>& all = relation.attributes();
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::unordered_map<std::string_view, std::size_t> firstNamed;
  std::vector<std::size_t> nextNamed(all.size(), kNone);
  firstNamed.reserve(all.size());
  for (std::size_t i = all.size(); i-- > 0;) {
    auto [entry, added] = firstNamed.try_emplace(all[i].name(), i);
    if (!added) nextNamed[i] = std::exchange(entry->second, i);
  }
  std::vector<const Attribute*> picked;
  double bytes = 0;
  for (std::string_view name : names) {
    std::size_t before = picked.size();
    auto named = firstNamed.find(name);
    for (std::size_t i = named == firstNamed.end() ? kNone : named->second; i != kNone;
         i = nextNamed[i]) {
      picked.push_back(&all[i]);
      bytes += all[i].storageBytes();
    }
    if (picked.size() == before && name != "," && skipped != nullptr) skipped->push_back(name);
  }
  askToBuild(budget, {.bytes = bytes, .what = "projection"});
  std::vector<Attribute> columns;
  columns.reserve(picked.size());
  for (const Attribute* column : picked) columns.push_back(*column);
  return Relation(relation.tableName() + std::string(messages::kProjectionSuffix),
                  std::move(columns));
}

// rename of a stored relation: a copy of it.
Relation rename(const MemoryBudget& budget, const std::vector<std::string_view>& names,
                const Relation& relation) {
  askToBuild(budget, {.bytes = relation.storageBytes(), .what = "rename"});
  return rename(names, relation);
}

Relation rename(const std::vector<std::string_view>& names, Relation relation) {
  if (names.size() != relation.attributes().size())
    throw FatalError(std::string(messages::kRenameCount));
  for (std::size_t i = 0; i < names.size(); ++i)
    relation.attribute(i).setName(std::string(names[i]));
  return relation;
}

// A copy: the relation again.
Relation copyOf(const MemoryBudget& budget, const Relation& relation) {
  askToBuild(budget, {.bytes = relation.storageBytes(), .what = "copy"});
  return relation;
}

namespace {

// A tuple index has three slots for every two tuples, of 8 bytes each.
constexpr double kIndexBytesPerTuple = 3 * 8 / 2;

// Union and difference refuse operands whose column names differ and give back a copy of the
// first, asked for before the message says so.
std::optional<Relation> refusedAsIncompatible(const MemoryBudget& budget, const Relation& first,
                                              const Relation& second, std::string_view verb) {
  if (first.sameAttributeNames(second)) return std::nullopt;
  Relation copy = copyOf(budget, first);
  out() << messages::notUnionCompatible(verb);
  return copy;
}

}  // namespace

// union: both operands' values, an index of both's tuples and a flag a tuple of the second.
Relation setUnion(const MemoryBudget& budget, const Relation& first, const Relation& second) {
  if (std::optional<Relation> refused = refusedAsIncompatible(budget, first, second, "union"))
    return std::move(*refused);
  double tuples = static_cast<double>(first.tupleCount() + second.tupleCount());
  double seconds = static_cast<double>(second.tupleCount());
  askToBuild(budget, {.bytes = first.storageBytes() + second.storageBytes() +
                               kIndexBytesPerTuple * tuples + seconds,
                      .tuples = tuples,
                      .what = "union"});
  // Room for every tuple of both, so that appending never copies what is there.
  std::vector<Attribute> columns;
  columns.reserve(first.attributes().size());
  for (std::size_t j = 0; j < first.attributes().size(); ++j)
    columns.push_back(first.attribute(j).copyWithRoom(
        first.tupleCount() + second.tupleCount(),
        first.attribute(j).valueBytes() + second.attribute(j).valueBytes()));
  Relation result(std::string(messages::kResultName), std::move(columns));
  // On one core, or when the second is too small to share out, each tuple of the second is
  // looked for and added in one walk; else the walks run on every core.
  if (thread_pool::threads() == 1 || second.tupleCount() < thread_pool::kSmall) {
    TupleIndex seen(result, first.tupleCount() + second.tupleCount());
    seen.insertAll();
    TupleCopier copier(result, second);
    seen.forEachHashed(second, [&](std::size_t i, std::uint64_t hash) {
      if (seen.insertIfAbsent(second, i, hash, result.tupleCount())) copier.append(i);
    });
    return result;
  }
  // One index for both: the second's tuples that the first lacks, and of those the first of
  // equal ones, are those that take a slot of their own.
  TupleIndex seen(result, second, first.tupleCount() + second.tupleCount());
  seen.insertAll();
  TupleMask fresh(second.tupleCount());
  seen.insertNew(fresh);
  thread_pool::forEachPart(
      result.attributes().size(), result.attributes().size() * fresh.size(),
      [&](std::size_t j) { result.attribute(j).appendKept(second.attribute(j), fresh); });
  return result;
}

// difference: at most the first operand's values, an index of the second's tuples, and a byte
// a tuple of the first to mark those kept.
Relation setDiff(const MemoryBudget& budget, const Relation& first, const Relation& second) {
  if (std::optional<Relation> refused = refusedAsIncompatible(budget, first, second, "diff"))
    return std::move(*refused);
  askToBuild(budget, {.bytes = first.storageBytes() +
                               kIndexBytesPerTuple * static_cast<double>(second.tupleCount()) +
                               static_cast<double>(first.tupleCount()),
                      .what = "difference"});
  TupleIndex removed(second, second.tupleCount());
  removed.insertAll();
  TupleMask keep(first.tupleCount());
  removed.forEachHashedOnCores(first, [&](std::size_t i, std::uint64_t hash) {
    keep[i] = !removed.contains(first, i, hash);
  });
  return first.keptTuples(keep, std::string(messages::kResultName));
}

// cross product: each column of one operand repeated once for each tuple of the other.
Relation crossProduct(const MemoryBudget& budget, const Relation& first, const Relation& second) {
  std::size_t n1 = first.tupleCount();
  std::size_t n2 = second.tupleCount();
  double bytes = 0;
  for (const Attribute& column : first.attributes()) bytes += n2 * column.storageBytes();
  for (const Attribute& column : second.attributes()) bytes += n1 * column.storageBytes();
  askToBuild(budget, {.bytes = bytes,
                      .tuples = static_cast<double>(n1) * static_cast<double>(n2),
                      .what = "cross product"});
  // Each column of the result on a core of its own.
  std::size_t left = first.attributes().size();
  std::vector<Attribute> columns(left + second.attributes().size());
  thread_pool::forEachPart(columns.size(), columns.size() * n1 * n2, [&](std::size_t j) {
    bool repeated = j < left;  // a value of the first, once for each tuple of the second
    const Attribute& from = repeated ? first.attribute(j) : second.attribute(j - left);
    Attribute into = from.emptyCopy();
    into.reserve(n1 * n2, from.valueBytes() * (repeated ? n2 : n1));
    Attribute::CodeMap map;
    for (std::size_t a = 0; a < n1; ++a)
      cancellation::forEachIndex(
          n2, [&](std::size_t b) { into.appendFrom(from, repeated ? a : b, map); });
    columns[j] = std::move(into);
  });
  return Relation(std::string(messages::kResultName), std::move(columns));
}

// A comparison in a chain: the share of the operand's values that the tuples it keeps hold, asked
// for once they are known and before they are copied, and all the chain keeps with it. Nothing
// to compare keeps a copy of the whole operand.
Relation ConditionResults::compare(const Relation& relation, const Attribute* left,
                                   std::string_view op,
                                   const std::optional<ComparisonOperand>& right) {
  std::optional<TupleMask> keep =
      left && right ? matchingTuples(relation, *left, op, *right) : std::nullopt;
  double bytes = relation.storageBytes();
  if (keep && !keep->empty())
    bytes *= static_cast<double>(std::count(keep->begin(), keep->end(), 1)) /
             static_cast<double>(keep->size());
  kept_ += bytes;
  askToBuild(budget_, {.bytes = bytes, .what = "condition", .total = kept_});
  return keep ? relation.keptTuples(*keep, relation.tableName()) : relation;
}

std::size_t distinctTuples(const Relation& relation) {
  TupleIndex seen(relation, relation.tupleCount());
  std::size_t distinct = 0;
  seen.forEachHashed(relation, [&](std::size_t i, std::uint64_t hash) {
    distinct += seen.insertIfAbsent(relation, i, hash, i) ? 1 : 0;
  });
  return distinct;
}

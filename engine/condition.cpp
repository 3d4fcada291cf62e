#include "engine/condition.h"

#include <algorithm>
#include <string>

#include "engine/integer.h"
#include "table/failure.h"
#include "table/messages.h"
#include "table/output.h"
#include "table/thread_pool.h"

namespace {

bool isOrdering(Comparison comparison) {
  return comparison != Comparison::kEqual && comparison != Comparison::kNotEqual;
}

bool holdsInOrder(Comparison comparison, std::int32_t left, std::int32_t right) {
  switch (comparison) {
    case Comparison::kAtLeast:
      return left >= right;
    case Comparison::kAtMost:
      return left <= right;
    case Comparison::kGreater:
      return left > right;
    default:
      return left < right;
  }
}

std::int32_t integerOf(std::string_view value) {
  std::optional<std::int32_t> number = toInteger(value);
  if (!number) throw StatementRejected(messages::notAWholeNumber(value));
  return *number;
}

// Values a thread judges at a time.
constexpr std::size_t kGrain = 1 << 14;

// Flags each of the first `count` tuples with test(i, its value in `left`), on every core; a
// failure is the one judging tuple by tuple meets first.
template <typename Test>
void judge(TupleMask& keep, std::size_t count, const Attribute& left, Test test) {
  thread_pool::forEachRange(count, kGrain, [&](std::size_t begin, std::size_t end) {
    left.forEachValueIn(begin, end,
                        [&](std::size_t i, std::string_view value) { keep[i] = test(i, value); });
  });
}

}  // namespace

std::optional<Comparison> comparisonOf(std::string_view op) {
  if (op == "==") return Comparison::kEqual;
  if (op == "!=") return Comparison::kNotEqual;
  if (op == ">=") return Comparison::kAtLeast;
  if (op == "<=") return Comparison::kAtMost;
  if (op == ">") return Comparison::kGreater;
  if (op == "<") return Comparison::kLess;
  return std::nullopt;
}

const Attribute* nonIntegerOrdered(std::string_view op, const Attribute& left,
                                   const ComparisonOperand& right) {
  std::optional<Comparison> comparison = comparisonOf(op);
  if (!comparison || !isOrdering(*comparison)) return nullptr;
  if (left.type() != "INTEGER") return &left;
  if (right.column && right.column->type() != "INTEGER") return right.column;
  return nullptr;
}

// Each tuple converts its left value, then its right value, so that a failure names the value
// that converting tuple by tuple meets first.
std::optional<TupleMask> matchingTuples(const Relation& relation, const Attribute& left,
                                        std::string_view op, const ComparisonOperand& right) {
  std::optional<Comparison> comparison = comparisonOf(op);
  if (nonIntegerOrdered(op, left, right)) throw FatalError(std::string(messages::kNotAnInteger));
  if (!comparison) return std::nullopt;
  TupleMask keep(relation.tupleCount(), 1);
  std::size_t count = std::min(left.valueCount(), keep.size());
  Comparison c = *comparison;
  if (c == Comparison::kEqual) {
    judge(keep, count, left,
          [&](std::size_t i, std::string_view value) { return value == right.valueAt(i); });
  } else if (c == Comparison::kNotEqual) {
    judge(keep, count, left,
          [&](std::size_t i, std::string_view value) { return value != right.valueAt(i); });
  } else if (right.column) {
    judge(keep, count, left, [&](std::size_t i, std::string_view value) {
      std::int32_t number = integerOf(value);
      return holdsInOrder(c, number, integerOf(right.column->cell(i).view()));
    });
  } else {
    // A literal converts alike for every tuple, but fails right after the first left value.
    std::optional<std::int32_t> literal = toInteger(right.literal);
    judge(keep, count, left, [&](std::size_t, std::string_view value) {
      std::int32_t number = integerOf(value);
      if (!literal) integerOf(right.literal);
      return holdsInOrder(c, number, *literal);
    });
  }
  return keep;
}

Relation equality(std::string_view attribute, std::string_view value, const Relation& relation) {
  TupleMask keep(relation.tupleCount(), 0);
  if (const Attribute* column = relation.findAttribute(attribute)) {
    judge(keep, std::min(column->valueCount(), keep.size()), *column,
          [&](std::size_t, std::string_view held) { return held == value; });
  } else {
    out() << messages::kAttributeNotFound;
  }
  return relation.keptTuples(keep, std::string(messages::kResultName));
}

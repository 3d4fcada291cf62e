#include "engine/condition.h"

#include <algorithm>
#include <string>

#include "engine/errors.h"
#include "engine/integer.h"
#include "table/cancellation.h"
#include "table/messages.h"
#include "table/output.h"

namespace {

bool isOrdering(Comparison comparison) {
  return comparison != Comparison::kEqual && comparison != Comparison::kNotEqual;
}

bool holdsInOrder(Comparison comparison, std::int32_t left, std::int32_t right) {
  switch (comparison) {
    case Comparison::kAtLeast: return left >= right;
    case Comparison::kAtMost: return left <= right;
    case Comparison::kGreater: return left > right;
    default: return left < right;
  }
}

std::int32_t integerOf(std::string_view value) {
  std::optional<std::int32_t> number = toInteger(value);
  if (!number) throw StatementRejected(messages::notAWholeNumber(value));
  return *number;
}

// Flags each of the first `count` tuples with test(i).
template <typename Test>
void judge(TupleMask& keep, std::size_t count, Test test) {
  cancellation::forEachIndex(count, [&](std::size_t i) { keep[i] = test(i); });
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

// Each tuple converts its left value, then its right value, so that a failure names the value
// that converting tuple by tuple meets first.
Relation compare(const Relation& relation, const Attribute& left, std::string_view op,
                 const ComparisonOperand& right) {
  std::optional<Comparison> comparison = comparisonOf(op);
  if (comparison && isOrdering(*comparison) &&
      (left.type() != "INTEGER" || (right.column && right.column->type() != "INTEGER")))
    throw FatalError(std::string(messages::kNotAnInteger));
  if (!comparison) return relation;
  TupleMask keep(relation.tupleCount(), 1);
  std::size_t count = std::min(left.valueCount(), keep.size());
  Comparison c = *comparison;
  if (c == Comparison::kEqual) {
    judge(keep, count, [&](std::size_t i) { return left.cell(i) == right.valueAt(i); });
  } else if (c == Comparison::kNotEqual) {
    judge(keep, count, [&](std::size_t i) { return left.cell(i) != right.valueAt(i); });
  } else if (right.column) {
    judge(keep, count, [&](std::size_t i) {
      std::int32_t value = integerOf(left.cell(i));
      return holdsInOrder(c, value, integerOf(right.column->cell(i)));
    });
  } else if (count > 0) {
    // A literal converts alike for every tuple: once, right after the first left value.
    std::int32_t firstLeft = integerOf(left.cell(0));
    std::int32_t literal = integerOf(right.literal);
    keep[0] = holdsInOrder(c, firstLeft, literal);
    cancellation::forEachIndex(count - 1, [&](std::size_t i) {
      keep[i + 1] = holdsInOrder(c, integerOf(left.cell(i + 1)), literal);
    });
  }
  return relation.keptTuples(keep, relation.tableName());
}

Relation equality(std::string_view attribute, std::string_view value, const Relation& relation) {
  TupleMask keep(relation.tupleCount(), 0);
  if (const Attribute* column = relation.findAttribute(attribute)) {
    cancellation::forEachIndex(std::min(column->valueCount(), keep.size()),
                               [&](std::size_t i) { keep[i] = column->cell(i) == value; });
  } else {
    out() << messages::kAttributeNotFound;
  }
  return relation.keptTuples(keep, std::string(messages::kResultName));
}

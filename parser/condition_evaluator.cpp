#include "parser/condition_evaluator.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "parser/tokenizer.h"
#include "table/output.h"

namespace {

using Tokens = std::span<const std::string_view>;

constexpr std::size_t kMaxComparisons = 1000;

enum class Comparison { kEqual, kNotEqual, kAtLeast, kAtMost, kGreater, kLess };

std::optional<Comparison> comparisonOf(std::string_view op) {
  if (op == "==") return Comparison::kEqual;
  if (op == "!=") return Comparison::kNotEqual;
  if (op == ">=") return Comparison::kAtLeast;
  if (op == "<=") return Comparison::kAtMost;
  if (op == ">") return Comparison::kGreater;
  if (op == "<") return Comparison::kLess;
  return std::nullopt;
}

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
  if (!number)
    throw StatementRejected("Failure to select: " + std::string(value) +
                            " is not a whole number from -2147483648 to 2147483647.");
  return *number;
}

// The right operand of one comparison: a column of the relation or a literal's value.
struct RightOperand {
  const Attribute* column = nullptr;
  std::string_view literal;
  std::string_view valueAt(std::size_t i) const { return column ? column->cell(i) : literal; }
};

std::optional<RightOperand> rightOperand(std::string_view token, const Relation& relation) {
  if (const Attribute* column = relation.findAttribute(token)) return RightOperand{column, {}};
  if (token.front() == '"') return RightOperand{nullptr, quotedValue(token)};
  return std::nullopt;
}

// Flags each of the first `count` tuples with test(i).
template <typename Test>
void judge(TupleMask& keep, std::size_t count, Test test) {
  for (std::size_t i = 0; i < count; ++i) keep[i] = test(i);
}

// Keeps the tuples of `relation` for which `left op right` holds. Each tuple converts its left
// value, then its right value.
Relation compare(const Relation& relation, const Attribute& left, std::string_view op,
                 const RightOperand& right) {
  std::optional<Comparison> comparison = comparisonOf(op);
  if (comparison && isOrdering(*comparison) &&
      (left.type() != "INTEGER" || (right.column && right.column->type() != "INTEGER")))
    fatalError("Attribute type is not an INTEGER.\n");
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
    // A literal converts alike for every tuple: once, right after the first left value, so that
    // a failure names the same value as converting tuple by tuple would.
    std::int32_t firstLeft = integerOf(left.cell(0));
    std::int32_t literal = integerOf(right.literal);
    keep[0] = holdsInOrder(c, firstLeft, literal);
    for (std::size_t i = 1; i < count; ++i)
      keep[i] = holdsInOrder(c, integerOf(left.cell(i)), literal);
  }
  return relation.keptTuples(keep, relation.tableName());
}

// `held`: the bytes of the results that the enclosing levels keep while this one runs.
Relation level(Tokens tokens, const Relation& relation, DBEngine& engine, double held) {
  if (tokens.size() < 3) return relation;
  const Attribute* left = relation.findAttribute(tokens[0]);
  if (left == nullptr) out() << kAttributeNotFound;
  std::string_view op = tokens[1];
  Tokens rest = tokens.subspan(2);
  for (std::string_view token : rest) out() << token << '\n';

  std::optional<RightOperand> right = rightOperand(rest.front(), relation);
  // Without a left column there is nothing to compare, so no tuple goes; the chain goes on.
  Relation result = left && right ? compare(relation, *left, op, *right) : relation;
  if (right) rest = rest.subspan(1);
  // Every level keeps its result until the rest of the chain returns, so a long chain over a
  // large relation holds a copy per comparison: refuse it before the copies outgrow the machine.
  held += result.storageBytes();
  DBEngine::checkResultFits(held, 0, "condition");

  if (rest.empty()) return result;
  if (rest.front() == "&&") {
    result.display();
    Relation chained = level(rest.subspan(1), result, engine, held);
    chained.display();
    return chained;
  }
  if (rest.front() == "||") {
    Relation other = level(rest.subspan(1), relation, engine, held);
    result.display();
    other.display();
    Relation both = engine.setUnion(std::move(result), other);
    both.display();
    return both;
  }
  return result;
}

}  // namespace

Relation condition(Tokens conditionList, const Relation& relation, DBEngine& engine) {
  auto connectives = std::count_if(conditionList.begin(), conditionList.end(),
                                   [](std::string_view t) { return t == "&&" || t == "||"; });
  if (static_cast<std::size_t>(connectives) >= kMaxComparisons)
    throw StatementRejected("Failure to select: the condition joins more than 1000 comparisons.");
  return level(conditionList, relation, engine, 0);
}

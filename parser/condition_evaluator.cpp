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

bool isOrdering(std::string_view op) { return op == ">=" || op == "<=" || op == ">" || op == "<"; }

bool isOperator(std::string_view op) { return isOrdering(op) || op == "==" || op == "!="; }

std::int32_t integerOf(std::string_view value) {
  std::optional<std::int32_t> number = toInteger(value);
  if (!number)
    throw StatementRejected("Failure to select: " + std::string(value) +
                            " is not a whole number from -2147483648 to 2147483647.");
  return *number;
}

bool holds(std::string_view op, std::string_view left, std::string_view right) {
  if (op == "==") return left == right;
  if (op == "!=") return left != right;
  std::int32_t l = integerOf(left);
  std::int32_t r = integerOf(right);
  if (op == ">=") return l >= r;
  if (op == "<=") return l <= r;
  if (op == ">") return l > r;
  return l < r;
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

// Keeps the tuples of `relation` for which `left op right` holds.
Relation compare(const Relation& relation, const Attribute& left, std::string_view op,
                 const RightOperand& right) {
  if (isOrdering(op) &&
      (left.type() != "INTEGER" || (right.column && right.column->type() != "INTEGER")))
    fatalError("Attribute type is not an INTEGER.\n");
  Relation result = relation;
  if (!isOperator(op)) return result;
  std::vector<bool> keep(relation.tupleCount(), true);
  std::size_t judged = std::min(left.valueCount(), keep.size());
  for (std::size_t i = 0; i < judged; ++i) keep[i] = holds(op, left.cell(i), right.valueAt(i));
  result.keepTuples(keep);
  return result;
}

Relation level(Tokens tokens, const Relation& relation, DBEngine& engine) {
  if (tokens.size() < 3) return relation;
  const Attribute* left = relation.findAttribute(tokens[0]);
  if (left == nullptr) {
    out() << kAttributeNotFound;
    return relation;
  }
  std::string_view op = tokens[1];
  Tokens rest = tokens.subspan(2);
  for (std::string_view token : rest) out() << token << '\n';

  std::optional<RightOperand> right = rightOperand(rest.front(), relation);
  Relation result = right ? compare(relation, *left, op, *right) : relation;
  if (right) rest = rest.subspan(1);

  if (rest.empty()) return result;
  if (rest.front() == "&&") {
    result.display();
    Relation chained = level(rest.subspan(1), result, engine);
    chained.display();
    return chained;
  }
  if (rest.front() == "||") {
    Relation other = level(rest.subspan(1), relation, engine);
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
  return level(conditionList, relation, engine);
}

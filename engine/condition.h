#pragma once

#include <optional>
#include <string_view>

#include "table/relation.h"

// The selection's comparison kernel. The condition evaluator reads the tokens of a comparison
// and calls matchingTuples(); equality() is the worker of DBEngine::selection.

enum class Comparison { kEqual, kNotEqual, kAtLeast, kAtMost, kGreater, kLess };

// Each comparison as relsh writes it, as SQL does and as LaTeX sets it, in the order of
// Comparison.
struct ComparisonSpelling {
  std::string_view written, sql, latex;
};
inline constexpr ComparisonSpelling kComparisonSpellings[] = {
    {"==", "=", "="},      {"!=", "<>", "\\neq"}, {">=", ">=", "\\geq"},
    {"<=", "<=", "\\leq"}, {">", ">", ">"},       {"<", "<", "<"},
};
inline const ComparisonSpelling& spellingOf(Comparison comparison) {
  return kComparisonSpellings[static_cast<int>(comparison)];
}

// The comparison an operator text names: "==", "!=", ">=", "<=", ">", "<"; empty for any other.
std::optional<Comparison> comparisonOf(std::string_view op);

// The right side of a comparison: a column of the compared relation, or a literal's value.
struct ComparisonOperand {
  const Attribute* column = nullptr;
  std::string_view literal;
  Cell valueAt(std::size_t i) const { return column ? column->cell(i) : Cell(literal); }
};

// The column of `left op right` that is no INTEGER where `op` orders (< <= > >=), the left
// first; nullptr when both are, or `op` orders nothing.
const Attribute* nonIntegerOrdered(std::string_view op, const Attribute& left,
                                   const ComparisonOperand& right);

// The flags of the tuples of `relation` for which `left op right` holds, one a tuple. `==` and
// `!=` compare text; the ordering operators compare 32-bit integers and need INTEGER columns
// (FatalError otherwise, before any tuple is judged); a value that is no such integer rejects the
// statement. Empty when the operator names no comparison, which keeps every tuple.
// REQUIRES: `left` and `right.column` (when set) are columns of `relation`.
std::optional<TupleMask> matchingTuples(const Relation& relation, const Attribute& left,
                                        std::string_view op, const ComparisonOperand& right);

// The tuples of `relation` whose value in `attribute` equals `value`, in order, named "TEMP".
// When the relation has no such column: the lookup's message and the columns with no tuples.
Relation equality(std::string_view attribute, std::string_view value, const Relation& relation);

#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/condition.h"
#include "engine/memory_budget.h"
#include "table/relation.h"

// The relational operators. Each builds a new relation from its operands, touches neither the
// catalogue nor the log, and asks the budget for what it will build before it builds it
// (operators.cpp has each estimate beside its operator).

// Asks `budget` for a result about to be built (MemoryBudget::ask), then lets what has been
// written so far reach a terminal before the work starts, so that a person sees the statement's
// trace as it runs.
void askToBuild(const MemoryBudget& budget, const MemoryRequest& request);

// The columns of `relation` that `names` names, in the order named, a name naming every column
// of that name. A name that names none is skipped, and appended to `skipped` when given; the
// commas between names are no names.
Relation projection(const MemoryBudget& budget, const std::vector<std::string_view>& names,
                    const Relation& relation, std::vector<std::string_view>* skipped);
// A copy of `relation` whose i-th column has the i-th new name. A count that differs from the
// column count is a fatal error. The first copies (and asks for the copy); the second renames
// a result in place.
Relation rename(const MemoryBudget& budget, const std::vector<std::string_view>& names,
                const Relation& relation);
Relation rename(const std::vector<std::string_view>& names, Relation relation);
// A copy of `relation`.
Relation copyOf(const MemoryBudget& budget, const Relation& relation);
// Union and difference keep the first relation's tuples in order; union appends each new tuple
// of the second once. Operands whose column names differ get a message and the first relation
// back, under its own name.
Relation setUnion(const MemoryBudget& budget, const Relation& first, const Relation& second);
Relation setDiff(const MemoryBudget& budget, const Relation& first, const Relation& second);
Relation crossProduct(const MemoryBudget& budget, const Relation& first, const Relation& second);
// How many of the relation's tuples differ from each other.
std::size_t distinctTuples(const Relation& relation);

// The results of one condition's chain of comparisons, each kept until the chain returns: a long
// chain over a large relation holds a copy a comparison, refused before the copies together
// outgrow the machine.
class ConditionResults {
 public:
  explicit ConditionResults(const MemoryBudget& budget) : budget_(budget) {}
  // The tuples of `relation` for which `left op right` holds (compare()); all of them when
  // `left` or `right` is missing, as there is nothing to compare.
  Relation compare(const Relation& relation, const Attribute* left, std::string_view op,
                   const std::optional<ComparisonOperand>& right);

 private:
  const MemoryBudget& budget_;
  double kept_ = 0;
};

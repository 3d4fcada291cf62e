#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/memory_budget.h"
#include "table/relation.h"

// Two relations compared tuple by tuple, as sets and as bags, at about the cost of their union:
// an index of each one's distinct tuples and a count or two a tuple, never a copy of a value.

// Where `second`'s columns stand for `first`'s when both hold the same column names in another
// order: column j of `first` is column order[j] of `second` (the k-th of a shared name for the
// k-th). Nothing when the names stand in the same order, or are not the same.
std::optional<std::vector<std::size_t>> columnsByName(const Relation& first,
                                                      const Relation& second);

// `relation` with column j taken from column order[j]: the columns are moved, not copied.
Relation arranged(Relation relation, const std::vector<std::size_t>& order);

// The distinct tuples one side holds more often than the other.
struct Excess {
  struct Tuple {
    const Relation* relation;
    std::size_t index;  // a tuple of `relation` holding the values
    std::size_t times;  // how many more
  };
  std::size_t distinct = 0;   // distinct tuples held more often
  std::size_t tuples = 0;     // how many more, all of them together
  std::vector<Tuple> listed;  // the first few, in the order of their values' text
};

struct TupleComparison {
  bool sameSet = true;
  bool sameBag() const { return firstHas.distinct == 0 && secondHas.distinct == 0; }
  Excess firstHas;   // what the second lacks
  Excess secondHas;  // what the first lacks
};

// REQUIRES: as many columns in both, compared by position. Lists `listed` tuples of each side
// at most. Asks the budget for its indexes and counts before it makes them, and looks at the
// cancellation flag throughout.
TupleComparison compareTuples(const MemoryBudget& budget, const Relation& first,
                              const Relation& second, std::size_t listed);

// True when tuple `a` of `r` comes before tuple `b` of `s` by the text of their values, column
// by column.
bool textBefore(const Relation& r, std::size_t a, const Relation& s, std::size_t b);

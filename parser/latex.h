#pragma once

#include <string>

#include "parser/plan.h"

// The expression in the notation of relational algebra, as LaTeX math between dollar signs:
// \sigma, \pi, \rho, \cup, -, \times, each name and value in \mbox and escaped, parenthesised
// as the expression was evaluated. It writes what was computed: a refused union or difference
// is its left operand, a comparison that filters nothing is true, a name that is not stored is
// the relation that stood in for it, and the default result is the empty set.
std::string latexOf(const PlanNode& root);

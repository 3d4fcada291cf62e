#pragma once

#include <string>
#include <string_view>

#include "parser/plan.h"

// The expression in the notation of relational algebra, as LaTeX math that a default document
// (pdflatex, no package) sets: \sigma, \pi, \rho, \cup, -, \times, each name and value in
// \mathrm, so that in a subscript it is set at the subscript's size, parenthesised as the
// expression was evaluated. It writes what was computed: a refused union or difference is its
// left operand, a comparison that filters nothing is true, a name that is not stored is the
// relation that stood in for it, and the default result is the empty set.
struct LatexFormula {
  std::string math;      // without the dollar signs
  std::string comments;  // "% ..." lines, each with its end of line: what `math` does not show
};
LatexFormula latexOf(const PlanNode& root);
// The assignment of the expression to `target`: "\mathrm{Q} \leftarrow ...".
LatexFormula latexOf(std::string_view target, const PlanNode& root);

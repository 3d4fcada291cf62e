#pragma once

#include <cstddef>

#include "parser/plan.h"
#include "parser/session.h"

// Evaluates a tree that parser/expression_reader.h read, in the session, and writes into each
// node what it yielded: its value's name, columns, tuple count and time, and with `keepTuples`
// its first tuples too. A selection's condition is read against its operand's columns once the
// operand is evaluated. With the trace on, each level of a condition prints the tokens it has
// still to read and displays the relations that "&&" and "||" combine. A chain of more than
// 1000 comparisons is refused before anything is printed. Nodes the evaluation did not come to
// are left unevaluated when it fails.
// REQUIRES: the catalogue is as it was when the tree was read.
Relation evaluate(PlanNode& tree, Session& session, std::size_t keepTuples = 0);

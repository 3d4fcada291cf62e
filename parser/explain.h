#pragma once

#include <cstddef>

#include "parser/plan.h"
#include "parser/session.h"

// The tree of an evaluated expression, one node a line under tree lines: the form as it was
// read, the value's name and columns, its tuple count and the time it took. With `steps`, each
// line is followed by the node's first tuples as the evaluation kept them, in that session's
// display mode, and how many tuples were left out; a level that a connective follows shows first
// the tuples its comparison kept.
void printPlanTree(const PlanNode& root, Session* steps);

// The condition of a selection node as it groups: each "&&" and "||" takes the whole rest of
// the chain, shown in parentheses where it mixes them.
std::string groupedCondition(const PlanNode& selection);

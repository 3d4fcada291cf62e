#pragma once

#include <cstddef>

#include "parser/plan.h"
#include "parser/session.h"
#include "parser/token_reader.h"

// An expression's road, the one the statement handlers take: read into a tree
// (parser/expression_reader.h), evaluated (parser/expression_evaluator.h), then looked over for
// what it may not have meant (parser/expression_notices.h), also when the reading or the
// evaluation fails. The session's observer sees each tree evaluated.

struct EvaluatedExpression {
  Relation value;
  PlanNode tree;
};

// The expression at the front of `tokens`, its tree keeping each node's first `keepTuples`.
EvaluatedExpression evaluatedExpression(TokenReader& tokens, Session& session,
                                        std::size_t keepTuples = 0);
// Its value alone.
Relation expression(TokenReader& tokens, Session& session);

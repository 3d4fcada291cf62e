/*
 * Runs an expression through its three stages, reading, evaluating and noticing, with one tree
 * that each stage receives from the one before.
 */
#include "parser/expression.h"

#include <utility>

#include "parser/expression_evaluator.h"
#include "parser/expression_notices.h"
#include "parser/expression_reader.h"

EvaluatedExpression evaluatedExpression(TokenReader& tokens, Session& session,
                                        std::size_t keepTuples) {
  PlanNode tree;
  // Taken before readExpression moves the reader on, because the notices are worked out only after
  // the reading and evaluating.
  TokenList statement = tokens.tokens();
  auto notice = [&] {
    noticeExpression(tree, statement, session.engine().relations(), session.notices());
  };
  try {
    readExpression(tokens, session.engine().relations(), tree);
    Relation value = evaluate(tree, session, keepTuples);
    notice();
    session.observer().evaluated(tree);
    return {std::move(value), std::move(tree)};
  } catch (...) {
    // What was read and evaluated before the failure keeps its notices.
    notice();
    throw;
  }
}

Relation expression(TokenReader& tokens, Session& session) {
  return evaluatedExpression(tokens, session).value;
}

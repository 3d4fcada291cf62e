#include "parser/condition_evaluator.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/condition.h"
#include "engine/notices.h"
#include "base/stack.h"
#include "parser/plan.h"
#include "parser/tokenizer.h"
#include "base/ascii_case.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/output.h"

namespace {

using Tokens = TokenList;

constexpr std::size_t kMaxComparisons = 1000;

// right -> ATTRIBUTE | "LITERAL; empty for any other token, which stays unread.
std::optional<ComparisonOperand> rightOperand(std::string_view token, const Relation& relation) {
  if (const Attribute* column = relation.findAttribute(token)) return ComparisonOperand{column, {}};
  if (token.front() == '"') return ComparisonOperand{nullptr, quotedValue(token)};
  return std::nullopt;
}

bool isConnective(std::string_view token) { return token == "&&" || token == "||"; }

// What in one comparison and the token after it may not say what was meant. `rest` begins
// with the right operand, which `rightRead` tells was one.
void noticeComparison(std::string_view op, Tokens rest, bool rightRead, const Relation& relation,
                      Notices& notices) {
  if (!comparisonOf(op)) notices.report([&] { return notice::UnknownOperator{std::string(op)}; });
  std::string_view right = rest.front();
  if (!rightRead) {
    // Sidd for Sid: a name is more likely a misspelt column than a value.
    bool name = ascii::lowered(right.front()) >= 'a' && ascii::lowered(right.front()) <= 'z';
    if (name)
      notices.report([&] { return notAColumn(right, relation, /*rightOperand=*/true); });
    else if (!isConnective(right))
      notices.report([&] { return notice::UnquotedOperand{std::string(right)}; });
    return;
  }
  if (rest.size() < 2 || isConnective(rest[1])) return;
  std::string next(rest[1]);
  // "Turkey Sandwich": a value with a blank in it is two tokens.
  if (right.front() == '"' && (right.size() < 2 || right.back() != '"'))
    notices.report([&] { return notice::BlankInValue{std::string(right), next}; });
  else
    notices.report([&] { return notice::UnknownConnective{next}; });
}

// What one level compared, for the plan: `right` is empty when its token stayed unread.
void recordComparison(RecordedForm& form, const Tokens& tokens, const Relation& relation,
                      const Attribute* left, const std::optional<ComparisonOperand>& right,
                      const Relation& result) {
  PlanComparison& c = form.node().comparison;
  std::optional<Comparison> comparison = comparisonOf(tokens[1]);
  c.left = tokens[0];
  c.op = tokens[1];
  c.right = tokens[2];
  c.ordering =
      comparison && *comparison != Comparison::kEqual && *comparison != Comparison::kNotEqual;
  auto position = [&](const Attribute* column) {
    return static_cast<int>(column - relation.attributes().data());
  };
  if (left) c.leftColumn = position(left);
  if (right && right->column) c.rightColumn = position(right->column);
  if (right && !right->column) c.literal = std::string(right->literal);
  c.effect = !left         ? PlanComparison::Effect::kNoLeftColumn
             : !right      ? PlanComparison::Effect::kUnreadRight
             : !comparison ? PlanComparison::Effect::kUnknownOperator
                           : PlanComparison::Effect::kFilters;
  c.compared = result.tupleCount();
  form.node().text = std::string(c.left) + " " + c.op + (right ? " " + c.right : "");
}

// An ordering comparison needs INTEGER columns; the message does not say which one is not.
void noticeOrdering(std::string_view op, const Attribute& left, const ComparisonOperand& right,
                    Notices& notices) {
  if (const Attribute* offending = nonIntegerOrdered(op, left, right))
    notices.report([&] {
      return notice::OrderingNotInteger{std::string(op), std::string(offending->name()),
                                        offending->displayedType()};
    });
}

// `results`: those of the enclosing levels, kept while this one runs; `above`: how many levels
// enclose this one.
Relation level(Tokens tokens, const Relation& relation, Session& session, ConditionResults& results,
               std::size_t above) {
  bool trace = session.settings.trace;
  auto traced = [&](const Relation& shown) {
    if (trace) session.display(shown);
  };
  RecordedForm form(session.plan, PlanNode::Kind::kLevel);
  if (tokens.size() < 3) {
    if (form.recording()) {
      form.node().comparison.effect = PlanComparison::Effect::kTooShort;
      form.node().comparison.compared = relation.tupleCount();
      for (std::string_view token : tokens)
        form.node().text.append(form.node().text.empty() ? "" : " ").append(token);
    }
    // Nothing to compare: the copy of the whole operand, asked for as any result.
    return form.yields(results.compare(relation, nullptr, {}, std::nullopt));
  }
  if (stackRunningLow()) throw StatementRejected(messages::tooManyComparisons(above));
  const Attribute* left = relation.findAttribute(tokens[0]);
  if (left == nullptr) {
    out() << messages::kAttributeNotFound;
    session.notices().report([&] { return notAColumn(tokens[0], relation); });
  }
  std::string_view op = tokens[1];
  Tokens rest = tokens.after(2);
  if (trace)
    for (std::string_view token : rest) out() << token << '\n';

  std::optional<ComparisonOperand> right = rightOperand(rest.front(), relation);
  noticeComparison(op, rest, right.has_value(), relation, session.notices());
  if (left && right) noticeOrdering(op, *left, *right, session.notices());
  // Without a left column there is nothing to compare, so no tuple goes; the chain goes on.
  Relation result = results.compare(relation, left, op, right);
  if (form.recording()) recordComparison(form, tokens, relation, left, right, result);
  if (right) rest = rest.after(1);

  if (rest.empty()) return form.yields(std::move(result));
  if (rest.front() == "&&") {
    if (form.recording()) form.node().comparison.connective = "&&";
    traced(result);
    Relation chained = level(rest.after(1), result, session, results, above + 1);
    traced(chained);
    return form.yields(std::move(chained));
  }
  if (rest.front() == "||") {
    if (form.recording()) form.node().comparison.connective = "||";
    Relation other = level(rest.after(1), relation, session, results, above + 1);
    traced(result);
    traced(other);
    Relation both = session.engine().setUnion(std::move(result), other);
    traced(both);
    return form.yields(std::move(both));
  }
  return form.yields(std::move(result));
}

}  // namespace

Relation condition(const TokenList& conditionList, const Relation& relation, Session& session) {
  auto connectives = std::count_if(conditionList.begin(), conditionList.end(),
                                   [](std::string_view t) { return t == "&&" || t == "||"; });
  if (static_cast<std::size_t>(connectives) >= kMaxComparisons)
    throw StatementRejected(messages::tooManyComparisons(kMaxComparisons));
  // Name=="Ann" is one token, and a condition of one token keeps every tuple.
  bool glued = session.notices().enabled() &&
               std::any_of(conditionList.begin(), conditionList.end(), [&](std::string_view t) {
                 return !relation.isAttribute(t) && spacedOut(t) != t;
               });
  ConditionResults results = session.engine().conditionResults();
  if (!glued) return level(conditionList, relation, session, results, 0);
  session.notices().report([&] { return ::glued(conditionList); });
  QuietNotices quiet(session.notices());
  return level(conditionList, relation, session, results, 0);
}

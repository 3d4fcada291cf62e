/*
 * Computes the relation that a plan tree stands for and writes into each node it evaluates what
 * that node yielded. Evaluator::value recurses through compute, which picks a method by the node's
 * kind; the methods fetch their inputs through operand, which evaluates a nested form but only
 * refers to a stored relation. A selection reads its condition once its input is known, then level
 * works through the chain of comparisons. done closes each node with its name, columns, count and
 * time, which the printed plan and the notices use later.
 */
#include "parser/expression_evaluator.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/stack.h"
#include "parser/expression_reader.h"

namespace {

constexpr std::size_t kMaxComparisons = 1000;

using Kind = PlanNode::Kind;
using Clock = std::chrono::steady_clock;

// An operand: a relation read where it stands, or a value of its own.
struct Operand {
  // Used only while `value` is empty. It points at the engine's own relation or at missing_, so no
  // relation may be stored or removed while the operand is in use.
  const Relation* stored = nullptr;
  std::optional<Relation> value;
  const Relation& get() const { return value ? *value : *stored; }
};

class Evaluator {
 public:
  Evaluator(Session& session, std::size_t keepTuples)
      : session_(session), engine_(session.engine()), keepTuples_(keepTuples) {}

  Relation value(PlanNode& node, int depth) {
    // Checked at each nesting, so that a very deep expression ends as a refused statement and not
    // as a stack overflow. The message gets depth less one, and the max keeps depth 0 from
    // wrapping around: depths 0 and 1 both give 0, depth 5 gives 4.
    if (stackRunningLow())
      throw StatementRejected(
          messages::nestsTooDeep(static_cast<std::size_t>(std::max(depth, 1) - 1)));
    // Started before the operands are evaluated, so a node's time includes the time of the nodes
    // under it.
    Clock::time_point start = Clock::now();
    Relation value = compute(node, depth);
    done(node, value, start);
    return value;
  }

 private:
  Relation compute(PlanNode& node, int depth) {
    switch (node.kind) {
      case Kind::kStored:
      case Kind::kStandIn:
        // As the whole expression, a leaf has to yield a relation that the caller owns, hence the
        // copy that operand avoids.
        return engine_.copyOf(relationOf(node));
      case Kind::kNothing:
      case Kind::kLevel:
        return Relation(std::string(messages::kResultName));
      case Kind::kSelect:
        return selection(node, depth);
      case Kind::kProject:
        return projection(node, depth);
      case Kind::kRename:
        return renaming(node, depth);
      case Kind::kUnion:
      case Kind::kDifference:
      case Kind::kProduct:
        return binary(node, depth);
    }
    return Relation(std::string(messages::kResultName));
  }

  // A leaf as an operand is read where it stands; anything else is evaluated.
  Operand operand(PlanNode& node, int depth) {
    if (node.kind != Kind::kStored && node.kind != Kind::kStandIn)
      return {nullptr, value(node, depth + 1)};
    const Relation& relation = relationOf(node);
    done(node, relation, Clock::now());
    return {&relation, std::nullopt};
  }

  const Relation& relationOf(const PlanNode& leaf) {
    const std::string& name = leaf.kind == Kind::kStored ? leaf.name : leaf.standIn;
    const Relation* relation = engine_.findRelation(name);
    // Callers keep the reference, so the fallback is a member that lives as long as the evaluator
    // and not a local.
    return relation != nullptr ? *relation : missing_;
  }

  Relation selection(PlanNode& node, int depth) {
    Operand input = operand(node.children.front(), depth);
    auto connectives = std::count_if(node.list.begin(), node.list.end(), [](std::string_view t) {
      return connectiveOf(t) != Connective::kNone;
    });
    // A chain has one comparison more than it has connectives: 999 connectives make 1000
    // comparisons and pass, 1000 are refused.
    if (static_cast<std::size_t>(connectives) >= kMaxComparisons)
      throw StatementRejected(messages::tooManyComparisons(kMaxComparisons));
    // The condition names columns of the input, which are known only now that the operand is
    // evaluated. This has to come before the use of children[1], the outermost level.
    readCondition(node, input.get());
    ConditionResults results = engine_.conditionResults();
    return level(node.children[1], node.list, input.get(), results, 0);
  }

  Relation projection(PlanNode& node, int depth) {
    Operand input = operand(node.children.front(), depth);
    return engine_.projection(std::vector<std::string_view>(node.list.begin(), node.list.end()),
                              input.get(), nullptr);
  }

  // A stored relation is renamed in a copy, a result in place.
  Relation renaming(PlanNode& node, int depth) {
    Operand input = operand(node.children.front(), depth);
    std::vector<std::string_view> names(node.names.begin(), node.names.end());
    if (input.value) return engine_.rename(names, std::move(*input.value));
    return engine_.rename(names, *input.stored);
  }

  Relation binary(PlanNode& node, int depth) {
    Operand left = operand(node.children[0], depth);
    Operand right = operand(node.children[1], depth);
    if (node.kind == Kind::kProduct) return engine_.crossProduct(left.get(), right.get());
    // Only records the mismatch for the printed plan; setUnion and setDiff are called either way
    // and decide on the result themselves.
    node.refused = !left.get().sameAttributeNames(right.get());
    return node.kind == Kind::kUnion ? engine_.setUnion(left.get(), right.get())
                                     : engine_.setDiff(left.get(), right.get());
  }

  // One level of a condition on `relation`, its tokens `tokens` on; `above`: how many levels
  // enclose it.
  Relation level(PlanNode& node, TokenList tokens, const Relation& relation,
                 ConditionResults& results, std::size_t above) {
    Clock::time_point start = Clock::now();
    PlanComparison& c = node.comparison;
    // Set before anything here can throw, so a failure further on still leaves the levels that
    // were reached marked for the notices.
    c.reached = true;
    c.input = relation.tableName();
    if (c.effect == PlanComparison::Effect::kTooShort) {
      c.compared = relation.tupleCount();
      // Nothing to compare: the copy of the whole operand, asked for as any result.
      return done(node, results.compare(relation, nullptr, {}, std::nullopt), start);
    }
    if (stackRunningLow()) throw StatementRejected(messages::tooManyComparisons(above));
    Relation result = compared(c, tokens, relation, results);
    if (c.connective == Connective::kNone) return done(node, std::move(result), start);
    // Left column, operator, right operand and connective are four tokens. When the right operand
    // was not read, the connective stands in its place, and three are passed over.
    TokenList next = tokens.after(c.rightRead ? 4 : 3);
    // If the comparison keeps 4 of 10 tuples, "&&" gives the rest of the chain those 4, while "||"
    // gives it all 10 and unites the two results.
    if (c.connective == Connective::kAnd) {
      traced(result);
      Relation chained = level(node.children.front(), next, result, results, above + 1);
      traced(chained);
      return done(node, std::move(chained), start);
    }
    Relation other = level(node.children.front(), next, relation, results, above + 1);
    // Shown only after the right side has run, and before the union, which takes the result over
    // by move.
    traced(result);
    traced(other);
    Relation both = engine_.setUnion(std::move(result), other);
    traced(both);
    return done(node, std::move(both), start);
  }

  // The tuples the level's comparison keeps. Without a left column there is nothing to
  // compare, so no tuple goes; the chain goes on.
  Relation compared(PlanComparison& c, const TokenList& tokens, const Relation& relation,
                    ConditionResults& results) {
    // The columns are kept as positions and looked up anew at each level, because after "&&"
    // `relation` is the result of the level before, with attributes of its own.
    const Attribute* left = nullptr;
    if (c.leftColumn >= 0)
      left = &relation.attributes()[static_cast<std::size_t>(c.leftColumn)];
    else
      out() << messages::kAttributeNotFound;
    if (session_.settings.trace)
      for (std::string_view token : tokens.after(2)) out() << token << '\n';
    // Stays empty when the right token was not read as an operand; compare is called all the same.
    std::optional<ComparisonOperand> right;
    if (c.rightColumn >= 0)
      right =
          ComparisonOperand{&relation.attributes()[static_cast<std::size_t>(c.rightColumn)], {}};
    else if (c.rightRead)
      right = ComparisonOperand{nullptr, c.literal};
    Relation result = results.compare(relation, left, c.op, right);
    c.compared = result.tupleCount();
    // Without a connective these would be the same tuples that done keeps as the level's value.
    if (keepTuples_ > 0 && c.connective != Connective::kNone)
      c.comparedTuples = result.firstTuples(keepTuples_);
    return result;
  }

  void traced(const Relation& shown) { session_.trace(shown); }

  // Writes what `node` yielded into it.
  template <typename Value>
  Value done(PlanNode& node, Value&& value, Clock::time_point start) {
    // The node is filled in before the value is passed on, since a temporary is moved out at the
    // end. An lvalue comes back as a reference, so calls that ignore the result make no copy.
    const Relation& relation = value;
    node.evaluated = true;
    node.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    node.valueName = relation.tableName();
    node.tuples = relation.tupleCount();
    node.columns = planColumns(relation);
    if (keepTuples_ > 0) node.firstTuples = relation.firstTuples(keepTuples_);
    return std::forward<Value>(value);
  }

  Session& session_;
  DBEngine& engine_;
  std::size_t keepTuples_;
  // The stand-in when nothing is stored: no columns, no tuples.
  const Relation missing_{""};
};

}  // namespace

Relation evaluate(PlanNode& tree, Session& session, std::size_t keepTuples) {
  return Evaluator(session, keepTuples).value(tree, 0);
}

/*
 * Turns an evaluated plan tree into text and changes nothing in it. printNode walks the tree from
 * the root, parents before children, and joins on one line what the form was (label) and what it
 * yielded (value); with a session for the steps it also displays the tuples that the evaluator
 * kept in the node. The names, counts, times and tuples come from the nodes, so the tree has to be
 * evaluated first.
 */
#include "parser/explain.h"

#include <cstdio>
#include <string>

#include "base/messages.h"
#include "base/output.h"

namespace {

std::string milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", ms);
  return text;
}

std::string label(const PlanNode& node) {
  using Kind = PlanNode::Kind;
  switch (node.kind) {
    case Kind::kStored:
      return node.name + " (stored)";
    case Kind::kStandIn:
      return "( " + node.name + " : not stored, " +
             (node.standIn.empty() ? std::string("and nothing is stored to stand in")
                                   : "the first stored relation " + node.standIn + " stands in");
    case Kind::kNothing:
      return node.name.empty() || node.name == ";"
                 ? std::string("nothing: the statement ends before an expression")
                 : "nothing: no form reads " + node.name;
    case Kind::kSelect:
      return "select ( " + groupedCondition(node) + " )";
    case Kind::kLevel: {
      const PlanComparison& c = node.comparison;
      // A reason from keepsEveryTuple replaces the count; only when it gives none is the number of
      // tuples kept shown.
      std::string why = keepsEveryTuple(node);
      std::string text = why.empty() ? node.text + ": keeps " + messages::tuples(c.compared) : why;
      if (c.connective == Connective::kAnd) return text + ", then && on them";
      if (c.connective == Connective::kOr) return text + ", then || with the same input";
      return text;
    }
    case Kind::kProject:
      return "project ( " + joinedNames(node.names, " , ") + " )";
    case Kind::kRename:
      return "rename ( " + joinedNames(node.names, " , ") + " )";
    case Kind::kUnion:
      return node.refused ? "+ union refused, the column names differ: the left operand"
                          : "+ union";
    case Kind::kDifference:
      return node.refused ? "- difference refused, the column names differ: the left operand"
                          : "- difference";
    case Kind::kProduct:
      return "* cross product";
  }
  return {};
}

std::string value(const PlanNode& node) {
  std::string columns;
  for (const PlanColumn& column : node.columns)
    columns.append(columns.empty() ? "" : " , ").append(column.name + " " + column.type);
  // The closing parenthesis brings its own blank only after columns, so that a relation R without
  // any reads "R ( )" and not with two blanks.
  return node.valueName + " ( " + columns + (columns.empty() ? ")" : " )") + ", " +
         messages::tuples(node.tuples) + ", " + milliseconds(node.milliseconds);
}

// The first tuples of a relation of `all` tuples, and how many they are of them when fewer.
void printFirst(const Relation& first, std::size_t all, Session& steps) {
  steps.display(first);
  if (std::size_t shown = first.tupleCount(); shown < all)
    out() << "(the first " << messages::tuples(shown) << " of " << all << ")\n";
}

// Under a level that a connective follows, the tuples its comparison kept, then its value.
void printSteps(const PlanNode& node, Session& steps) {
  const PlanComparison& c = node.comparison;
  // The evaluator fills comparedTuples only when it keeps tuples and a connective follows. For the
  // last level of a chain the comparison's result is the level's value, which the line at the end
  // shows.
  if (c.comparedTuples) {
    out() << node.text << " keeps:\n";
    printFirst(*c.comparedTuples, c.compared, steps);
    out() << "The value, " << connectiveText(c.connective) << " applied:\n";
  }
  if (node.firstTuples) printFirst(*node.firstTuples, node.tuples, steps);
}

// `lead` goes before this node's own line, `below` before every line under it. A child that has
// later siblings passes a bar down to its subtree, the last child only blanks: the last child of a
// root's first child is led by the bar and then the corner.
void printNode(const PlanNode& node, const std::string& lead, const std::string& below,
               Session* steps) {
  out() << lead << label(node) << "  ->  " << value(node) << '\n';
  if (steps) printSteps(node, *steps);
  // What was read before the token that no form takes is not part of the value.
  if (node.kind == PlanNode::Kind::kNothing) return;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    bool last = i + 1 == node.children.size();
    printNode(node.children[i], below + (last ? "\u2514\u2500 " : "\u251c\u2500 "),
              below + (last ? "   " : "\u2502  "), steps);
  }
}

// Follows the chain to the right, one level per call. A && B || C becomes "A && ( B || C )", since
// the rest's connective differs from this one; A && B && C needs no parentheses, and neither does
// a rest that is a single comparison.
void appendGrouped(const PlanNode& level, std::string& text) {
  text += level.text;
  Connective connective = level.comparison.connective;
  if (connective == Connective::kNone || level.children.empty()) return;
  const PlanNode& rest = level.children.front();
  bool mixed =
      rest.comparison.connective != Connective::kNone && rest.comparison.connective != connective;
  text.append(" ").append(connectiveText(connective)).append(mixed ? " ( " : " ");
  appendGrouped(rest, text);
  if (mixed) text += " )";
}

}  // namespace

std::string groupedCondition(const PlanNode& selection) {
  std::string text;
  // The first child is the selection's input and the second the outermost level of its condition;
  // without that second child the text stays empty.
  if (selection.children.size() > 1) appendGrouped(selection.children[1], text);
  return text;
}

void printPlanTree(const PlanNode& root, Session* steps) { printNode(root, "", "", steps); }

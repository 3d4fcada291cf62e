#include "parser/latex.h"

#include <algorithm>

#include "engine/integer.h"
#include "table/display_modes.h"

namespace {

std::string name(std::string_view text) { return "\\mbox{" + latexEscaped(text) + "}"; }

std::string list(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text.append(text.empty() ? "" : ", ").append(name(n));
  return text;
}

std::string comparison(const PlanComparison& c) {
  if (c.effect != PlanComparison::Effect::kFilters) return "\\mathrm{true}";
  std::string right;
  if (c.rightColumn >= 0)
    right = name(c.right);
  else if (std::optional<std::int32_t> number = toInteger(c.literal); c.ordering && number)
    right = std::to_string(*number);
  else
    right = "\\mbox{`" + latexEscaped(c.literal) + "'}";
  return name(c.left) + " " + std::string(spellingOf(*c.comparison).latex) + " " + right;
}

std::string condition(const PlanNode& level) {
  std::string text = comparison(level.comparison);
  Connective connective = level.comparison.connective;
  if (connective == Connective::kNone || level.children.empty()) return text;
  const PlanNode& rest = level.children.front();
  bool mixed =
      rest.comparison.connective != Connective::kNone && rest.comparison.connective != connective;
  std::string inner = condition(rest);
  return text + (connective == Connective::kAnd ? " \\land " : " \\lor ") +
         (mixed ? "(" + inner + ")" : inner);
}

struct Written {
  std::string text;
  bool binary = false;  // an operator at its top, to be parenthesised as an operand
};

Written written(const PlanNode& node);

std::string operand(const PlanNode& node) {
  Written w = written(node);
  return w.binary ? "(" + w.text + ")" : w.text;
}

// The names of a projection that took a column, in order; those that took none are skipped.
std::vector<std::string> projected(const PlanNode& node) {
  std::vector<std::string> names;
  const std::vector<PlanColumn>& input = node.children.front().columns;
  for (const std::string& n : node.names)
    if (std::any_of(input.begin(), input.end(), [&](const PlanColumn& c) { return c.name == n; }))
      names.push_back(n);
  return names;
}

Written written(const PlanNode& node) {
  using Kind = PlanNode::Kind;
  switch (node.kind) {
    case Kind::kStored:
      return {name(node.name)};
    case Kind::kStandIn:
      return {node.standIn.empty() ? "\\emptyset" : name(node.standIn)};
    case Kind::kNothing:
    case Kind::kLevel:
      return {"\\emptyset"};
    case Kind::kSelect:
      return {"\\sigma_{" + condition(node.children[1]) + "}" + "(" +
              written(node.children[0]).text + ")"};
    case Kind::kProject:
      return {"\\pi_{" + list(projected(node)) + "}(" + written(node.children[0]).text + ")"};
    case Kind::kRename:
      return {"\\rho_{" + list(node.names) + "}(" + written(node.children[0]).text + ")"};
    case Kind::kUnion:
    case Kind::kDifference:
    case Kind::kProduct: {
      if (node.refused) return written(node.children[0]);
      std::string op = node.kind == Kind::kUnion        ? " \\cup "
                       : node.kind == Kind::kDifference ? " - "
                                                        : " \\times ";
      return {operand(node.children[0]) + op + operand(node.children[1]), true};
    }
  }
  return {};
}

}  // namespace

std::string latexOf(const PlanNode& root) {
  std::string text = "$";
  return text.append(written(root).text).append("$");
}

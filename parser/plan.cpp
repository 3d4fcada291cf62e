/*
 * Turns parts of a plan into text and plain columns. The functions share no state and change
 * nothing they are given. The explanation of a level rests on the effect already recorded in it,
 * which starts as kFilters and so gives an empty text.
 */
#include "parser/plan.h"

Connective connectiveOf(std::string_view token) {
  return token == "&&" ? Connective::kAnd : token == "||" ? Connective::kOr : Connective::kNone;
}

std::string_view connectiveText(Connective connective) {
  return connective == Connective::kAnd ? "&&" : connective == Connective::kOr ? "||" : "";
}

std::string keepsEveryTuple(const PlanNode& level) {
  const PlanComparison& c = level.comparison;
  switch (c.effect) {
    case PlanComparison::Effect::kFilters:
      return {};
    case PlanComparison::Effect::kTooShort:
      return "\"" + level.text + "\" is too short for a comparison: keeps every tuple";
    case PlanComparison::Effect::kNoLeftColumn:
      return "no column " + c.left + ": keeps every tuple";
    case PlanComparison::Effect::kUnreadRight:
      return c.right + " is neither a column nor a quoted value: keeps every tuple";
    case PlanComparison::Effect::kUnknownOperator:
      return c.op + " is no comparison: keeps every tuple";
  }
  // The switch has no default case, so compilers can warn when a new effect is left out.
  return {};
}

std::string joinedNames(const std::vector<std::string>& names, std::string_view between) {
  std::string text;
  // The separator waits until text holds something: a and b joined by "," give a,b with none at
  // either end.
  for (const std::string& name : names) text.append(text.empty() ? "" : between).append(name);
  return text;
}

std::vector<PlanColumn> planColumns(const Relation& relation) {
  std::vector<PlanColumn> columns;
  for (const Attribute& c : relation.attributes())
    columns.push_back({std::string(c.name()), c.displayedType()});
  return columns;
}

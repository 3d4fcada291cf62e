/*
 * Carries out the statements that explain an expression or compare two relations. For a plan tree,
 * a LaTeX formula or an SQL query, the expression is evaluated with its trace muted and the result
 * is printed from the tree that comes back. A comparison reads two operands, brings the second's
 * columns into the first's order where their names allow it, and then has the engine compare the
 * tuples, first reported as sets and then as bags. That order matters, because matching the
 * columns may replace the second operand's relation.
 */
#include "parser/teaching_commands.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/messages.h"
#include "base/output.h"
#include "engine/comparison.h"
#include "parser/explain.h"
#include "parser/expression.h"
#include "parser/latex.h"
#include "parser/notices.h"
#include "parser/sql.h"
#include "parser/statement_words.h"
#include "parser/token_reader.h"

namespace {

// The texts these statements print; they are the terminal's own, so they live with it.
namespace texts {
constexpr std::string_view kSameColumns = "Columns: the same names and types, in order.\n";
constexpr std::string_view kSameColumnsInAnotherOrder =
    "Columns: the same names and types, in another order.\n";
inline std::string matchedByName(std::string_view a, std::string_view b) {
  return "The columns are matched by name: " + std::string(b) + "'s are taken in " +
         std::string(a) + "'s order.\n";
}
constexpr std::string_view kSameSet = "As sets: the same tuples.\n";
constexpr std::string_view kOtherSet = "As sets: not the same tuples.\n";
constexpr std::string_view kSameBag = "As bags: the same tuples, each as often.\n";
inline std::string columnsDiffer(std::string_view a, std::string_view columnsA, std::string_view b,
                                 std::string_view columnsB) {
  return "Columns differ: " + std::string(a) + " has ( " + std::string(columnsA) + " ), " +
         std::string(b) + " has ( " + std::string(columnsB) + " ).\n";
}
inline std::string notComparable(std::string_view a, std::size_t na, std::string_view b,
                                 std::size_t nb) {
  return "The tuples cannot be compared: " + std::string(a) + " has " + std::to_string(na) +
         " columns, " + std::string(b) + " has " + std::to_string(nb) + ".\n";
}
inline std::string otherBag(std::string_view a, std::size_t na, std::string_view b,
                            std::size_t nb) {
  return "As bags: not the same; " + std::string(a) + " holds " + std::to_string(na) + " tuples, " +
         std::string(b) + " holds " + std::to_string(nb) + ".\n";
}
inline std::string lacking(std::string_view has, std::string_view lacks, std::size_t count) {
  // A colon leads into the list of tuples; with a count of 0 no list follows and the line ends in
  // a full stop.
  return std::string(has) + " has " + messages::tuples(count) + " that " + std::string(lacks) +
         " lacks" + (count ? ":\n" : ".\n");
}
inline std::string moreLacking(std::size_t count) {
  return "  ... and " + std::to_string(count) + " more\n";
}
// Once is left unsaid: 1 gives nothing, 2 gives " twice" and 3 gives " 3 times".
inline std::string times(std::size_t count) {
  if (count < 3) return count == 2 ? " twice" : "";
  std::string text(1, ' ');
  return text.append(std::to_string(count)).append(" times");
}
}  // namespace texts

// The tree of the expression at the front of `tokens`, evaluated with its trace muted.
PlanNode evaluated(TokenReader& tokens, Session& session, std::size_t keepTuples = 0) {
  // The muting ends with this function, so what the callers print from the tree is shown.
  MutedOutput quiet;
  return evaluatedExpression(tokens, session, keepTuples).tree;
}

// One side of a COMPARE: a stored relation in place, or a parenthesised expression's value.
struct Operand {
  std::string name;
  // Null for a parenthesised operand, which has its value instead. get() prefers the value, so a
  // stored relation whose columns were rearranged is read from the rearranged copy. One of the two
  // must be set before get() is called.
  const Relation* relation = nullptr;
  std::optional<Relation> value;
  const Relation& get() const { return value ? *value : *relation; }
};

// operand -> NAME | "(" expression ")": what is inside the parentheses is read as a whole
// expression, any form, and the group is read to its matching ")".
Operand readOperand(TokenReader& tokens, Session& session) {
  DBEngine& engine = session.engine();
  Operand operand;
  // A semicolon here means that the operand is missing; it must not be looked up as a relation's
  // name.
  if (tokens.nextIs(";")) TokenReader::incomplete();
  if (!tokens.nextIs("(")) {
    operand.name = std::string(tokens.read());
    operand.relation = engine.findRelation(operand.name);
    if (operand.relation == nullptr) {
      // The notice has to be reported before the throw, which leaves the function.
      session.notices().report([&] { return notStored(operand.name, engine.relations()); });
      throw StatementRejected(std::string(messages::kRelationNotFound) + "\n");
    }
    return operand;
  }
  tokens.read();
  // The expression is read from a copy of the reader, so the original still stands just after the
  // parenthesis and the same tokens can be read again for the operand's name.
  TokenReader inside = tokens;
  {
    MutedOutput quiet;
    operand.value = expression(inside, session);
  }
  operand.name.push_back('(');
  // The index of the closing parenthesis plus one counts the tokens up to and including it. For (
  // R + S ) that index is 3, so four tokens are added and the name becomes "( R + S )".
  for (std::size_t n = closingParenthesis(tokens.rest()) + 1; n > 0; --n)
    operand.name.append(" ").append(tokens.read());
  return operand;
}

// The text serves twice: it is printed, and compareColumns takes equal texts to mean the same
// names and types in the same order.
std::string columnsOf(const Relation& relation) {
  std::string text;
  for (const Attribute& c : relation.attributes())
    text.append(text.empty() ? "" : " , ").append(c.name()).append(" ").append(c.displayedType());
  return text;
}

// The columns of both hold the same names and types, `second`'s in `order`.
bool sameTypes(const Relation& first, const Relation& second,
               const std::vector<std::size_t>& order) {
  // order[j] is the place in the second relation of the first's column j: for columns a, b against
  // b, a the order is 1, 0.
  for (std::size_t j = 0; j < order.size(); ++j)
    if (first.attribute(j).displayedType() != second.attribute(order[j]).displayedType())
      return false;
  return true;
}

// The columns line, and when the second's columns are matched to the first's by name, that
// they are, the second then in the first's order.
void compareColumns(const Operand& a, Operand& b, DBEngine& engine) {
  const Relation& r = a.get();
  std::string columnsR = columnsOf(r);
  // Taken before the second operand is rearranged, so the message shows its columns as they were
  // given.
  std::string columnsS = columnsOf(b.get());
  std::optional<std::vector<std::size_t>> order = columnsByName(r, b.get());
  if (columnsR == columnsS)
    out() << texts::kSameColumns;
  else if (order && sameTypes(r, b.get(), *order))
    out() << texts::kSameColumnsInAnotherOrder;
  else
    out() << texts::columnsDiffer(a.name, columnsR, b.name, columnsS);
  // Without a match by name the second operand stays as it is, and its columns are compared by
  // place.
  if (!order) return;
  // A value the operand owns is moved, while a stored relation is copied first, so that comparing
  // does not change the order of its columns in the engine.
  b.value = arranged(b.value ? std::move(*b.value) : engine.copyOf(*b.relation), *order);
  out() << texts::matchedByName(a.name, b.name);
}

std::string tupleText(const Relation& relation, std::size_t index) {
  std::string text = "( ";
  // Values stand in double quotes, so that an empty one or one with blanks at its ends can be told
  // apart.
  for (std::size_t j = 0; j < relation.attributes().size(); ++j)
    text.append(j ? " , \"" : "\"").append(relation.attribute(j).cell(index).view()).append("\"");
  return text + " )";
}

// The tuples `has` holds more often than `lacks`, a screenful at most.
void printLacking(const Excess& excess, std::string_view has, std::string_view lacks) {
  out() << texts::lacking(has, lacks, excess.distinct);
  for (const Excess::Tuple& tuple : excess.listed)
    out() << "  " << tupleText(*tuple.relation, tuple.index) << texts::times(tuple.times) << '\n';
  // distinct counts all the differing tuples and listed holds those to be shown: with 25 and 20
  // the last line says 5 more.
  if (excess.distinct > excess.listed.size())
    out() << texts::moreLacking(excess.distinct - excess.listed.size());
}

void compare(const Operand& a, Operand& b, DBEngine& engine) {
  compareColumns(a, b, engine);
  // The references are taken after compareColumns, which may give the second operand a new value.
  const Relation& r = a.get();
  const Relation& s = b.get();
  // Tuples of different widths cannot be equal, so the verdicts on sets and bags are left out.
  if (r.attributes().size() != s.attributes().size()) {
    out() << texts::notComparable(a.name, r.attributes().size(), b.name, s.attributes().size());
    return;
  }
  TupleComparison verdict = engine.compareTuples(r, s, kScreenfulOfTuples);
  out() << (verdict.sameSet ? texts::kSameSet : texts::kOtherSet);
  // Equal sets may still differ as bags: a tuple held twice on one side and once on the other
  // gives the same set but not the same bag. The counts and both lists then follow.
  if (verdict.sameBag()) {
    out() << texts::kSameBag;
    return;
  }
  out() << texts::otherBag(a.name, r.tupleCount(), b.name, s.tupleCount());
  printLacking(verdict.firstHas, a.name, b.name);
  printLacking(verdict.secondHas, b.name, a.name);
}

}  // namespace

void explainStatement(TokenList tokens, Session& session) {
  TokenReader reader(tokens);
  // The word is taken off the reader when it is there, so the expression starts at the next token
  // either way. Without it no tuples are asked for and the printing gets no session.
  bool steps = reader.accept("STEPS");
  printPlanTree(evaluated(reader, session, steps ? kScreenfulOfTuples : 0),
                steps ? &session : nullptr);
}

void latexStatement(TokenList tokens, Session& session) {
  TokenReader reader(tokens);
  std::optional<std::string> target;
  // Looks one token past the next, so NAME <- is recognised before anything is read. The name goes
  // into the formula; nothing is stored under it here.
  if (reader.nextIs(kArrow, 1)) {
    target = std::string(reader.read());
    reader.read();
  }
  PlanNode tree = evaluated(reader, session);
  LatexFormula formula = target ? latexOf(*target, tree) : latexOf(tree);
  out() << '$' << formula.math << "$\n" << formula.comments;
}

void sqlStatement(TokenList tokens, Session& session) {
  TokenReader reader(tokens);
  PlanNode tree = evaluated(reader, session);
  // The tables are named afresh from the catalogue for each statement, so no name carries over
  // from an earlier one.
  out() << sqlQuery(tree, SqlTables(session.engine().relations()));
}

void compareStatement(TokenList tokens, Session& session) {
  TokenReader reader(tokens);
  // Both operands advance the same reader, so they are read in separate statements; as arguments
  // of one call their order would not be fixed.
  Operand first = readOperand(reader, session);
  Operand second = readOperand(reader, session);
  compare(first, second, session.engine());
}

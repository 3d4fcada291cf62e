#include "parser/teaching_commands.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/messages.h"
#include "base/output.h"
#include "parser/explain.h"
#include "parser/expression.h"
#include "parser/latex.h"
#include "parser/notices.h"
#include "parser/sql.h"
#include "parser/token_reader.h"

namespace {

// The texts these statements print; they are the terminal's own, so they live with it.
namespace texts {
constexpr std::string_view kSameColumns = "Columns: the same names and types, in order.\n";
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
  return std::string(has) + " has " + messages::tuples(count) + " that " + std::string(lacks) +
         " lacks" + (count ? ":\n" : ".\n");
}
inline std::string moreLacking(std::size_t count) {
  return "  ... and " + std::to_string(count) + " more\n";
}
inline std::string times(std::size_t count) {
  if (count < 3) return count == 2 ? " twice" : "";
  std::string text(1, ' ');
  return text.append(std::to_string(count)).append(" times");
}
}  // namespace texts

// The tree of the expression at the front of `tokens`, evaluated with its trace muted.
PlanNode evaluated(TokenReader& tokens, Session& session, std::size_t keepTuples = 0) {
  MutedOutput quiet;
  return evaluatedExpression(tokens, session, keepTuples).tree;
}

// One side of a COMPARE: a stored relation in place, or a parenthesised expression's value.
struct Operand {
  std::string name;
  const Relation* relation = nullptr;
  std::optional<Relation> value;
  const Relation& get() const { return value ? *value : *relation; }
};

// operand -> NAME | "(" expression ")": what is inside the parentheses is read as a whole
// expression, any form, and the group is read to its matching ")".
Operand readOperand(TokenReader& tokens, Session& session) {
  DBEngine& engine = session.engine();
  Operand operand;
  if (tokens.nextIs(";")) TokenReader::incomplete();
  if (!tokens.nextIs("(")) {
    operand.name = std::string(tokens.read());
    operand.relation = engine.findRelation(operand.name);
    if (operand.relation == nullptr) {
      session.notices().report([&] { return notStored(operand.name, engine.relations()); });
      throw StatementRejected(std::string(messages::kRelationNotFound) + "\n");
    }
    return operand;
  }
  tokens.read();
  TokenReader inside = tokens;
  {
    MutedOutput quiet;
    operand.value = expression(inside, session);
  }
  operand.name.push_back('(');
  for (std::size_t n = closingParenthesis(tokens.rest()) + 1; n > 0; --n)
    operand.name.append(" ").append(tokens.read());
  return operand;
}

std::string columnsOf(const Relation& relation) {
  std::string text;
  for (const Attribute& c : relation.attributes())
    text.append(text.empty() ? "" : " , ").append(c.name()).append(" ").append(c.displayedType());
  return text;
}

std::string tupleText(const std::vector<std::string>& tuple) {
  std::string text = "( ";
  for (std::size_t i = 0; i < tuple.size(); ++i)
    text.append(i ? " , \"" : "\"").append(tuple[i]).append("\"");
  return text + " )";
}

// The values are copies: a column holding numbers writes them out afresh for each reading.
using Counts = std::map<std::vector<std::string>, std::pair<std::size_t, std::size_t>>;

void count(const Relation& relation, Counts& counts, bool second) {
  for (std::size_t i = 0; i < relation.tupleCount(); ++i) {
    std::vector<std::string> tuple;
    tuple.reserve(relation.attributes().size());
    for (const Attribute& c : relation.attributes()) tuple.emplace_back(c.cell(i).view());
    auto& [first, other] = counts[std::move(tuple)];
    ++(second ? other : first);
  }
}

// The tuples `has` holds more often than `lacks`, a screenful at most.
void printLacking(const Counts& counts, bool firstHas, std::string_view has,
                  std::string_view lacks) {
  std::size_t total = 0;
  for (const auto& [tuple, n] : counts) {
    auto [mine, theirs] = firstHas ? n : std::pair{n.second, n.first};
    total += mine > theirs;
  }
  out() << texts::lacking(has, lacks, total);
  std::size_t shown = 0;
  for (const auto& [tuple, n] : counts) {
    auto [mine, theirs] = firstHas ? n : std::pair{n.second, n.first};
    if (mine <= theirs) continue;
    if (shown++ == kScreenfulOfTuples) break;
    out() << "  " << tupleText(tuple) << texts::times(mine - theirs) << '\n';
  }
  if (total > kScreenfulOfTuples) out() << texts::moreLacking(total - kScreenfulOfTuples);
}

void compare(const Operand& a, const Operand& b) {
  const Relation& r = a.get();
  const Relation& s = b.get();
  std::string columnsR = columnsOf(r);
  std::string columnsS = columnsOf(s);
  out() << (columnsR == columnsS ? std::string(texts::kSameColumns)
                                 : texts::columnsDiffer(a.name, columnsR, b.name, columnsS));
  if (r.attributes().size() != s.attributes().size()) {
    out() << texts::notComparable(a.name, r.attributes().size(), b.name, s.attributes().size());
    return;
  }
  Counts counts;
  count(r, counts, false);
  count(s, counts, true);
  bool sameSet = true;
  bool sameBag = true;
  for (const auto& [tuple, n] : counts) {
    sameSet &= (n.first > 0) == (n.second > 0);
    sameBag &= n.first == n.second;
  }
  out() << (sameSet ? texts::kSameSet : texts::kOtherSet);
  if (sameBag) {
    out() << texts::kSameBag;
    return;
  }
  out() << texts::otherBag(a.name, r.tupleCount(), b.name, s.tupleCount());
  printLacking(counts, true, a.name, b.name);
  printLacking(counts, false, b.name, a.name);
}

}  // namespace

void explainStatement(TokenList tokens, Session& session) {
  TokenReader reader(tokens);
  bool steps = reader.accept("STEPS");
  printPlanTree(evaluated(reader, session, steps ? kScreenfulOfTuples : 0),
                steps ? &session : nullptr);
}

void latexStatement(TokenList tokens, Session& session) {
  TokenReader reader(tokens);
  out() << latexOf(evaluated(reader, session)) << '\n';
}

void sqlStatement(TokenList tokens, Session& session) {
  TokenReader reader(tokens);
  out() << sqlQuery(evaluated(reader, session));
}

void compareStatement(TokenList tokens, Session& session) {
  TokenReader reader(tokens);
  Operand first = readOperand(reader, session);
  Operand second = readOperand(reader, session);
  compare(first, second);
}

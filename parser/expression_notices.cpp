#include "parser/expression_notices.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/ascii_case.h"
#include "base/char_class.h"
#include "parser/statement_words.h"

namespace {

using Kind = PlanNode::Kind;

// The algebra word that `token` is in another case, or empty.
std::string_view algebraWordInOtherCase(std::string_view token) {
  for (std::string_view word : kAlgebraWords)
    if (token != word && ascii::sameIgnoringCase(token, word)) return word;
  return {};
}

std::vector<std::string> columnNames(const PlanNode& node) {
  std::vector<std::string> names;
  for (const PlanColumn& column : node.columns) names.push_back(column.name);
  return names;
}

bool hasColumn(const PlanNode& node, std::string_view name) {
  return std::any_of(node.columns.begin(), node.columns.end(),
                     [&](const PlanColumn& column) { return column.name == name; });
}

// `tokens` stands at a "(": what follows its ")" was not read.
std::optional<Notice> unreadAfterParenthesis(const TokenReader& tokens, std::string read) {
  TokenList inside = tokens.rest().after(1);
  std::size_t group = std::min(closingParenthesis(inside) + 1, inside.size());
  std::size_t k = 0;
  for (std::string_view token : inside) {
    if (k++ == group) break;
    read.append(" ").append(token);
  }
  return leftOver(tokens, group + 1, std::move(read), {});
}

std::size_t operandsOf(Kind kind) {
  switch (kind) {
    case Kind::kSelect:
    case Kind::kProject:
    case Kind::kRename:
      return 1;
    case Kind::kUnion:
    case Kind::kDifference:
    case Kind::kProduct:
      return 2;
    default:
      return 0;
  }
}

class Pass {
 public:
  Pass(const TokenList& tokens, const Catalogue& catalogue, Notices& notices)
      : tokens_(tokens), catalogue_(catalogue), notices_(notices) {}

  void visit(const PlanNode& node) {
    // A form whose reading failed before its operands holds none; a node whose reading failed
    // before its first token, nothing.
    if (node.children.size() < operandsOf(node.kind)) return gluedInList(node);
    if (node.kind == Kind::kNothing && node.name.empty()) return;
    switch (node.kind) {
      case Kind::kStored:
        return unreadFrom(node);
      case Kind::kStandIn:
        return standIn(node);
      case Kind::kNothing:
        return nothing(node);
      case Kind::kSelect:
        return selection(node);
      case Kind::kProject:
        return projection(node);
      case Kind::kRename:
        return renaming(node);
      case Kind::kUnion:
      case Kind::kDifference:
      case Kind::kProduct:
        return binary(node);
      case Kind::kLevel:
        return;
    }
  }

 private:
  // select ( a == "1") R: a ")" glued to a token leaves the list open to the end.
  void gluedInList(const PlanNode& node) {
    if (operandsOf(node.kind) == 1)
      notices_.report([&] { return glued(TokenReader(tokens_, node.at + 1).rest()); });
  }

  // The token with blanks around its glued operators, a set operator among them where stored
  // names stand on its sides (Students*, R+S).
  std::string operatorApart(std::string_view token) const {
    for (char op : {'+', '-', '*'}) {
      std::size_t at = token.find(op);
      if (at == std::string_view::npos || token.size() == 1) continue;
      std::string_view before = token.substr(0, at), after = token.substr(at + 1);
      bool sides = (before.empty() || catalogue_.first(before)) &&
                   (after.empty() || catalogue_.first(after));
      if (sides)
        return std::string(before)
            .append(before.empty() ? "" : " ")
            .append(1, op)
            .append(after.empty() ? "" : " ")
            .append(after);
    }
    return spacedOut(token);
  }

  // "( NAME" where NAME is not stored.
  void standIn(const PlanNode& node) {
    if (isAlgebraWord(node.name))
      notices_.report([&] { return notice::AlgebraWordAsRelation{node.name}; });
    else
      notStoredOperand(node.name);
  }

  void nothing(const PlanNode& node) {
    for (const PlanNode& child : node.children) visit(child);
    if (node.nothing == PlanNode::Nothing::kNoParenthesis) {
      // The algebra word is not followed by its "(": a glued one, or another form.
      notices_.report([&] { return glued(TokenReader(tokens_, node.at + 1).rest()); });
      return notices_.report([&] { return notice::Form{node.name}; });
    }
    std::string_view word = algebraWordInOtherCase(node.name);
    if (node.nothing == PlanNode::Nothing::kNoForm && !word.empty())
      return notices_.report([&] { return notice::AlgebraWordCase{node.name, std::string(word)}; });
    // Students* Food: a name with an operator glued to it.
    if (std::string apart = operatorApart(node.name); apart != node.name)
      return notices_.report([&] { return notice::GluedTokens{node.name, apart}; });
    notStoredOperand(node.name);
  }

  // An operand that is neither stored nor "(" leaves the default result; ";" means the
  // statement ended early, which has its own message.
  void notStoredOperand(const std::string& operand) {
    if (operand != ";") notices_.report([&] { return notStored(operand, catalogue_); });
  }

  void unreadFrom(const PlanNode& node) {
    if (node.unread != PlanNode::Unread::kFrom) return;
    notices_.report([&] {
      return leftOver(TokenReader(tokens_, node.unreadAt), 0, node.read, node.lastOperand);
    });
  }

  void selection(const PlanNode& node) {
    const PlanNode& operand = node.children.front();
    visit(operand);
    if (node.children.size() < 2) return;
    // Name=="Ann" is one token, and a condition of one token keeps every tuple; what follows
    // from a mistake explained is noise.
    bool isGlued = std::any_of(node.list.begin(), node.list.end(), [&](std::string_view t) {
      return !hasColumn(operand, t) && spacedOut(t) != t;
    });
    if (isGlued) return notices_.report([&] { return glued(node.list); });
    for (const PlanNode* level = &node.children[1]; level && level->comparison.reached;
         level = level->children.empty() ? nullptr : &level->children.front())
      comparison(*level, operand.columns);
  }

  // What in one comparison may not say what was meant.
  void comparison(const PlanNode& level, const std::vector<PlanColumn>& columns) {
    const PlanComparison& c = level.comparison;
    if (c.effect == PlanComparison::Effect::kTooShort)
      return notices_.report([&] { return notice::ConditionTooShort{level.text}; });
    if (c.leftColumn < 0) notices_.report([&] { return notAColumn(c.left, c.input, columns); });
    if (!c.comparison) notices_.report([&] { return notice::UnknownOperator{c.op}; });
    if (!c.rightRead) return unreadRight(c, columns);
    if (!c.after.empty() && connectiveOf(c.after) == Connective::kNone) {
      // "Turkey Sandwich": a value with a blank in it is two tokens.
      if (c.right.front() == '"' && (c.right.size() < 2 || c.right.back() != '"'))
        notices_.report([&] { return notice::BlankInValue{c.right, c.after}; });
      else
        notices_.report([&] { return notice::UnknownConnective{c.after}; });
    }
    if (c.leftColumn >= 0 && c.notInteger)
      notices_.report([&] {
        return notice::OrderingNotInteger{c.op, c.notInteger->name, c.notInteger->type};
      });
  }

  void unreadRight(const PlanComparison& c, const std::vector<PlanColumn>& columns) {
    // Sidd for Sid: a name is more likely a misspelt column than a value.
    if (chars::isLetter(c.right.front()))
      notices_.report([&] { return notAColumn(c.right, c.input, columns, /*rightOperand=*/true); });
    else if (connectiveOf(c.right) == Connective::kNone)
      notices_.report([&] { return notice::UnquotedOperand{c.right}; });
  }

  void projection(const PlanNode& node) {
    const PlanNode& operand = node.children.front();
    visit(operand);
    if (!node.evaluated) return;
    // project ( Name, Year ): the glued comma, not a column Name, is the mistake.
    std::optional<Notice> gluedNames = glued(node.list);
    if (gluedNames) return notices_.report([&] { return gluedNames; });
    for (std::string_view name : node.list)
      if (name != "," && !hasColumn(operand, name))
        notices_.report([&] { return notAColumn(name, operand.valueName, operand.columns); });
  }

  void renaming(const PlanNode& node) {
    // rename ( ESid, Name ): the comma glued to a name makes it ESid,.
    notices_.report([&] { return glued(node.names); });
    const PlanNode& operand = node.children.front();
    visit(operand);
    if (operand.evaluated && node.names.size() != operand.columns.size())
      notices_.report([&] {
        return notice::RenameCount{node.names.size(), operand.valueName, columnNames(operand)};
      });
  }

  void binary(const PlanNode& node) {
    const PlanNode& left = node.children[0];
    visit(left);
    unreadFrom(node);
    const PlanNode& right = node.children[1];
    visit(right);
    if (node.refused && right.evaluated)
      notices_.report([&] {
        return notice::NotUnionCompatible{node.kind == Kind::kUnion ? "union" : "diff",
                                          left.valueName, right.valueName, columnNames(left),
                                          columnNames(right)};
      });
    if (node.unread == PlanNode::Unread::kAfterParenthesis && node.evaluated)
      notices_.report(
          [&] { return unreadAfterParenthesis(TokenReader(tokens_, node.unreadAt), node.read); });
  }

  const TokenList& tokens_;
  const Catalogue& catalogue_;
  Notices& notices_;
};

}  // namespace

void noticeExpression(const PlanNode& tree, const TokenList& tokens, const Catalogue& catalogue,
                      Notices& notices) {
  if (notices.enabled()) Pass(tokens, catalogue, notices).visit(tree);
}

std::optional<Notice> leftOver(const TokenReader& tokens, std::size_t ahead, std::string read,
                               std::string_view operand) {
  std::string rest;
  int depth = 0;
  for (std::size_t k = ahead; k < tokens.remaining(); ++k) {
    std::string_view token = tokens.peek(k);
    if (token == ";" || (token == ")" && depth == 0)) break;
    depth += nesting(token);
    rest.append(rest.empty() ? "" : " ").append(token);
  }
  if (rest.empty()) return std::nullopt;
  notice::TokensLeftOver unread{std::move(read), std::move(rest), {}, {}};
  // R + S - T: the unread "- T" belongs in parentheses around the last operand read.
  if (isOperator(tokens.peek(ahead)) && !operand.empty() && unread.read.size() > operand.size()) {
    unread.beforeOperand = unread.read.substr(0, unread.read.size() - operand.size() - 1);
    unread.operand = operand;
  }
  return unread;
}

#include "parser/expression_reader.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/failure.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/stack.h"
#include "parser/statement_words.h"

namespace {

constexpr int kMaxNesting = 1000;

using Kind = PlanNode::Kind;

// The tokens as they are written in the tree: joined by single blanks.
std::string joined(const TokenList& tokens) {
  std::string text;
  for (std::string_view token : tokens) text.append(text.empty() ? "" : " ").append(token);
  return text;
}

class Reader {
 public:
  // `speaks`: a name after "(" that is not stored gets the lookup's message.
  Reader(const Catalogue& catalogue, bool speaks) : catalogue_(catalogue), speaks_(speaks) {}

  // What may stand where the tokens ran out, when they did.
  Expected expected() const { return expected_; }

  void expression(TokenReader& tokens, PlanNode& node, int depth) {
    // Past 1000 levels, or sooner when the stack would not hold one more.
    if (depth > kMaxNesting) throw StatementRejected(messages::nestsTooDeep(kMaxNesting));
    if (stackRunningLow())
      throw StatementRejected(
          messages::nestsTooDeep(static_cast<std::size_t>(std::max(depth, 1) - 1)));
    node.at = tokens.position();
    std::string_view first = next(tokens, Expected::kExpression);
    if (first == "select") return selection(tokens, node, depth);
    if (first == "project") return listed(Kind::kProject, tokens, node, depth);
    if (first == "rename") return renaming(tokens, node, depth);
    if (stored(first)) {
      tokens.read();
      return operatorForm(first, leaf(Kind::kStored, first), tokens, node, depth);
    }
    if (first == "(") return parenthesisedOperatorForm(tokens, node, depth);
    nothing(node, PlanNode::Nothing::kNoForm, first);
  }

 private:
  // The default result in place of the form: no form takes `token`.
  static void nothing(PlanNode& node, PlanNode::Nothing why, std::string_view token) {
    node.kind = Kind::kNothing;
    node.nothing = why;
    node.name = std::string(token);
  }

  static PlanNode leaf(Kind kind, std::string_view name) {
    PlanNode node;
    node.kind = kind;
    node.name = std::string(name);
    return node;
  }

  // A sub-expression reads from its own copy of the tokens, so what it reads stays in ours.
  void subExpression(const TokenReader& tokens, PlanNode& node, int depth) {
    TokenReader copy = tokens;
    expression(copy, node.children.emplace_back(), depth + 1);
  }

  // The word of a form and its "(": false, and the default result or the form's fatal
  // message, when the "(" is not there.
  bool opened(TokenReader& tokens, PlanNode& node, Kind kind) {
    std::string_view word = tokens.read();
    node.kind = kind;
    expected_ = Expected::kNothing;
    if (tokens.accept("(")) return true;
    nothing(node, PlanNode::Nothing::kNoParenthesis, word);
    if (kind == Kind::kProject) throw FatalError(std::string(messages::kProjectionSyntax));
    if (kind == Kind::kRename) throw FatalError(std::string(messages::kRenameSyntax));
    return false;
  }

  // The operand after a select or project list: the default result when it is neither a
  // stored relation nor "(".
  void operand(TokenReader& tokens, PlanNode& node, int depth) {
    std::string_view name = next(tokens, Expected::kOperand);
    if (stored(name)) {
      tokens.read();
      node.children.push_back(leaf(Kind::kStored, name));
    } else if (name == "(") {
      subExpression(tokens, node, depth);
    } else {
      nothing(node, PlanNode::Nothing::kNoOperand, name);
    }
  }

  void selection(TokenReader& tokens, PlanNode& node, int depth) {
    if (!opened(tokens, node, Kind::kSelect)) return;
    expected_ = Expected::kColumns;
    node.list = tokens.readUntilClosed();
    node.text = joined(node.list);
    operand(tokens, node, depth);
  }

  void listed(Kind kind, TokenReader& tokens, PlanNode& node, int depth) {
    opened(tokens, node, kind);
    expected_ = Expected::kColumns;
    node.list = tokens.readUntilClosed();
    for (std::string_view name : node.list)
      if (name != ",") node.names.emplace_back(name);
    operand(tokens, node, depth);
  }

  // rename ( a , b ) R: commas are optional separators; the token after one is always a name.
  // A parenthesised operand is read from after its "(", as a whole expression.
  void renaming(TokenReader& tokens, PlanNode& node, int depth) {
    opened(tokens, node, Kind::kRename);
    while (next(tokens, Expected::kNothing) != ")") {
      tokens.accept(",");
      node.names.emplace_back(tokens.read());
    }
    tokens.read();
    std::string_view name = next(tokens, Expected::kOperand);
    if (stored(name)) {
      tokens.read();
      node.children.push_back(leaf(Kind::kStored, name));
    } else if (tokens.accept("(")) {
      subExpression(tokens, node, depth);
    } else {
      nothing(node, PlanNode::Nothing::kNoOperand, name);
    }
  }

  // NAME [ op right ]: without an operator the value is a copy of the relation `left`, read
  // as `name`. Whatever follows the form is left unread.
  void operatorForm(std::string_view name, PlanNode left, TokenReader& tokens, PlanNode& node,
                    int depth) {
    std::string_view op = next(tokens, Expected::kNothing);
    if (!isOperator(op)) {
      // A left operand that is no stored relation has its notice already.
      bool stored = left.kind == Kind::kStored;
      left.copied = true;
      left.at = node.at;
      node = std::move(left);
      if (stored) unreadFrom(node, tokens.position(), std::string(name), name);
      return;
    }
    tokens.read();
    node.kind = op == "+" ? Kind::kUnion : op == "-" ? Kind::kDifference : Kind::kProduct;
    node.children.push_back(std::move(left));
    std::string_view right = next(tokens, Expected::kOperand);
    std::string read = std::string(name) + " " + std::string(op) + " " + std::string(right);
    if (stored(right)) {
      unreadFrom(node, tokens.position() + 1, std::move(read), right);
      node.children.push_back(leaf(Kind::kStored, right));
    } else if (right == "(") {
      node.unread = PlanNode::Unread::kAfterParenthesis;
      node.unreadAt = tokens.position();
      node.read = std::move(read);
      subExpression(tokens, node, depth);
    } else {
      nothing(node, PlanNode::Nothing::kNoOperand, right);
    }
  }

  static void unreadFrom(PlanNode& node, std::size_t at, std::string read,
                         std::string_view operand) {
    node.unread = PlanNode::Unread::kFrom;
    node.unreadAt = at;
    node.read = std::move(read);
    node.lastOperand = std::string(operand);
  }

  // "(" NAME [ op right ]: the name is not looked up in advance; one that names no stored
  // relation gets the lookup's message, and its fallback relation stands as the left operand.
  void parenthesisedOperatorForm(TokenReader& tokens, PlanNode& node, int depth) {
    tokens.read();
    expected_ = Expected::kRelation;
    if (tokens.remaining() < 2) TokenReader::incomplete();
    std::string_view name = tokens.read();
    if (stored(name)) return operatorForm(name, leaf(Kind::kStored, name), tokens, node, depth);
    if (speaks_) out() << messages::kRelationNotFound;
    PlanNode standIn = leaf(Kind::kStandIn, name);
    if (const Relation* first = catalogue_.front()) standIn.standIn = first->tableName();
    operatorForm(name, std::move(standIn), tokens, node, depth);
  }

  bool stored(std::string_view name) const { return catalogue_.first(name) != nullptr; }

  // The next token, where `expected` may stand.
  std::string_view next(const TokenReader& tokens, Expected expected) {
    expected_ = expected;
    return tokens.peek();
  }

  const Catalogue& catalogue_;
  bool speaks_;
  Expected expected_ = Expected::kExpression;
};

// right -> ATTRIBUTE | "LITERAL: false for any other token, which stays unread.
bool readRight(PlanComparison& c, std::string_view token, const Relation& relation) {
  if (const Attribute* column = relation.findAttribute(token)) {
    c.rightColumn = static_cast<int>(column - relation.attributes().data());
    return true;
  }
  if (token.front() != '"') return false;
  c.literal = std::string(quotedValue(token));
  return true;
}

// An ordering comparison needs INTEGER columns.
void readOrdering(PlanComparison& c, const Relation& relation) {
  if (c.leftColumn < 0 || !c.rightRead) return;
  const Attribute& left = relation.attributes()[static_cast<std::size_t>(c.leftColumn)];
  ComparisonOperand right{
      c.rightColumn < 0 ? nullptr : &relation.attributes()[static_cast<std::size_t>(c.rightColumn)],
      c.literal};
  if (const Attribute* offending = nonIntegerOrdered(c.op, left, right))
    c.notInteger = PlanColumn{std::string(offending->name()), offending->displayedType()};
}

// left op right, the first three of `tokens`.
void readComparison(PlanComparison& c, const TokenList& tokens, const Relation& relation) {
  c.left = tokens[0];
  c.op = tokens[1];
  c.right = tokens[2];
  c.comparison = comparisonOf(c.op);
  c.ordering =
      c.comparison && *c.comparison != Comparison::kEqual && *c.comparison != Comparison::kNotEqual;
  if (const Attribute* left = relation.findAttribute(c.left))
    c.leftColumn = static_cast<int>(left - relation.attributes().data());
  c.rightRead = readRight(c, c.right, relation);
  readOrdering(c, relation);
  c.effect = c.leftColumn < 0 ? PlanComparison::Effect::kNoLeftColumn
             : !c.rightRead   ? PlanComparison::Effect::kUnreadRight
             : !c.comparison  ? PlanComparison::Effect::kUnknownOperator
                              : PlanComparison::Effect::kFilters;
}

// One level of the condition, at the front of `rest`, which lies `at` tokens into it. Leaves
// in `rest` the tokens of the next level; false when the chain ends here.
bool readLevel(TokenList& rest, std::size_t at, PlanNode& level, const Relation& relation) {
  level.kind = Kind::kLevel;
  PlanComparison& c = level.comparison;
  c.at = at;
  if (rest.size() < 3) {
    c.effect = PlanComparison::Effect::kTooShort;
    level.text = joined(rest);
    return false;
  }
  readComparison(c, rest, relation);
  level.text = c.left + " " + c.op + (c.rightRead ? " " + c.right : "");
  std::size_t read = c.rightRead ? 3 : 2;
  if (rest.size() == read) return false;
  if (c.rightRead) c.after = std::string(rest[read]);
  c.connective = connectiveOf(rest[read]);
  rest = rest.after(read + 1);
  return c.connective != Connective::kNone;
}

}  // namespace

void readExpression(TokenReader& tokens, const Catalogue& catalogue, PlanNode& tree) {
  Reader(catalogue, /*speaks=*/true).expression(tokens, tree, 0);
}

Expected expectedAfter(const TokenList& typed, const Catalogue& catalogue) {
  Reader reader(catalogue, /*speaks=*/false);
  TokenReader tokens(typed);
  PlanNode tree;
  try {
    reader.expression(tokens, tree, 0);
  } catch (const StatementRejected&) {
    // The tokens ran out where the reader looked for more.
    return reader.expected();
  }
  return Expected::kNothing;
}

void readCondition(PlanNode& selection, const Relation& operand) {
  TokenList rest = selection.list;
  PlanNode* level = &selection.children.emplace_back();
  while (readLevel(rest, selection.list.size() - rest.size(), *level, operand))
    level = &level->children.emplace_back();
}

#include "parser/expression.h"

#include <string>
#include <vector>

#include "engine/errors.h"
#include "parser/commands.h"
#include "parser/condition_evaluator.h"
#include "parser/parse_records.h"
#include "table/messages.h"

namespace {

constexpr int kMaxNesting = 1000;

Relation defaultResult() { return Relation(std::string(messages::kResultName)); }

class Evaluator {
 public:
  explicit Evaluator(DBEngine& engine) : engine_(engine) {}

  Relation evaluate(TokenReader& tokens, int depth) {
    if (depth > kMaxNesting)
      throw StatementRejected(messages::nestsTooDeep(kMaxNesting));
    std::string_view first = tokens.peek();
    if (first == "select") return selection(tokens, depth);
    if (first == "project") return projection(tokens, depth);
    if (first == "rename") return renaming(tokens, depth);
    if (const Relation* left = engine_.findRelation(first)) {
      tokens.read();
      return operatorForm(*left, tokens, depth);
    }
    if (first == "(") return parenthesisedOperatorForm(tokens, depth);
    return defaultResult();
  }

 private:
  // A sub-expression reads from its own copy of the tokens, so what it reads stays in ours.
  Relation subExpression(const TokenReader& tokens, int depth) {
    TokenReader copy = tokens;
    return evaluate(copy, depth + 1);
  }

  // Applies `use` to the operand after a select or project list; the default result when the
  // operand is neither a stored relation nor "(".
  template <typename Use>
  Relation withOperand(TokenReader& tokens, int depth, Use use) {
    std::string_view operand = tokens.peek();
    if (const Relation* stored = engine_.findRelation(operand)) {
      tokens.read();
      return use(*stored);
    }
    if (operand == "(") return use(subExpression(tokens, depth));
    return defaultResult();
  }

  Relation selection(TokenReader& tokens, int depth) {
    tokens.read();
    if (!tokens.accept("(")) return defaultResult();
    TokenList conditionList = tokens.readUntilClosed();
    return withOperand(tokens, depth, [&](const Relation& operand) {
      return condition(conditionList, operand, engine_);
    });
  }

  Relation projection(TokenReader& tokens, int depth) {
    tokens.read();
    if (!tokens.accept("(")) throw FatalError(std::string(messages::kProjectionSyntax));
    TokenList names = tokens.readUntilClosed();
    return withOperand(tokens, depth, [&](const Relation& operand) {
      return engine_.projection(names, operand);
    });
  }

  // rename ( a , b ) R: commas are optional separators; the token after one is always a name.
  Relation renaming(TokenReader& tokens, int depth) {
    tokens.read();
    if (!tokens.accept("(")) throw FatalError(std::string(messages::kRenameSyntax));
    TokenList names;
    while (tokens.peek() != ")") {
      tokens.accept(",");
      names.push_back(tokens.read());
    }
    tokens.read();
    std::string_view operand = tokens.peek();
    if (const Relation* stored = engine_.findRelation(operand)) {
      tokens.read();
      return engine_.rename(names, *stored);
    }
    if (tokens.accept("(")) return engine_.rename(names, subExpression(tokens, depth));
    return defaultResult();
  }

  // NAME [ op right ]: without an operator the value is a copy of the relation.
  Relation operatorForm(const Relation& left, TokenReader& tokens, int depth) {
    std::string_view op = tokens.peek();
    if (op != "+" && op != "-" && op != "*") return left;
    tokens.read();
    std::string_view right = tokens.peek();
    if (const Relation* stored = engine_.findRelation(right)) return apply(op, left, *stored);
    if (right == "(") return apply(op, left, subExpression(tokens, depth));
    return defaultResult();
  }

  // "(" NAME [ op right ]: the name is not looked up in advance; one that names no stored
  // relation gets the lookup's message, and its fallback relation stands as the left operand.
  Relation parenthesisedOperatorForm(TokenReader& tokens, int depth) {
    tokens.read();
    if (tokens.remaining() < 2) TokenReader::incomplete();
    return operatorForm(engine_.getTableFromName(tokens.read()), tokens, depth);
  }

  Relation apply(std::string_view op, const Relation& left, const Relation& right) {
    if (op == "+") return engine_.setUnion(left, right);
    if (op == "-") return engine_.setDiff(left, right);
    return engine_.crossProduct(left, right);
  }

  DBEngine& engine_;
};

}  // namespace

Relation expression(TokenReader& tokens, DBEngine& engine) {
  return Evaluator(engine).evaluate(tokens, 0);
}

TokenList query(TokenList tokens, DBEngine& engine) {
  PRelation target{std::string(tokens[0])};
  TokenReader reader(tokens, 2);
  Relation value = expression(reader, engine);
  value.setTableName(target.getName());
  engine.createTable(std::move(value));
  return reader.rest();
}

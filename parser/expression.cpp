#include "parser/expression.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/notices.h"
#include "base/stack.h"
#include "parser/condition_evaluator.h"
#include "parser/parse_records.h"
#include "parser/plan.h"
#include "parser/statement_words.h"
#include "base/ascii_case.h"
#include "base/failure.h"
#include "base/messages.h"

namespace {

constexpr int kMaxNesting = 1000;

Relation defaultResult() { return Relation(std::string(messages::kResultName)); }

// The algebra word that `token` is in another case, or empty.
std::string_view algebraWordInOtherCase(std::string_view token) {
  for (std::string_view word : kAlgebraWords)
    if (token != word && ascii::sameIgnoringCase(token, word)) return word;
  return {};
}

std::string joined(const TokenList& tokens) {
  std::string text;
  for (std::string_view token : tokens) text.append(text.empty() ? "" : " ").append(token);
  return text;
}

class Evaluator {
 public:
  explicit Evaluator(Session& session)
      : session_(session), engine_(session.engine()), plan_(session.plan) {}

  Relation evaluate(TokenReader& tokens, int depth) {
    // Past 1000 levels, or sooner when the stack would not hold one more.
    if (depth > kMaxNesting) throw StatementRejected(messages::nestsTooDeep(kMaxNesting));
    if (stackRunningLow())
      throw StatementRejected(
          messages::nestsTooDeep(static_cast<std::size_t>(std::max(depth, 1) - 1)));
    std::string_view first = tokens.peek();
    if (first == "select") return selection(tokens, depth);
    if (first == "project") return projection(tokens, depth);
    if (first == "rename") return renaming(tokens, depth);
    if (const Relation* left = engine_.findRelation(first)) {
      tokens.read();
      return operatorForm(first, *left, tokens, depth);
    }
    if (first == "(") return parenthesisedOperatorForm(tokens, depth);
    if (std::string_view word = algebraWordInOtherCase(first); !word.empty())
      notices().report([&] {
        return notice::AlgebraWordCase{std::string(first), std::string(word)};
      });
    else
      noticeOperand(first);
    RecordedForm form(plan_, PlanNode::Kind::kNothing);
    return nothing(form, first);
  }

 private:
  // A sub-expression reads from its own copy of the tokens, so what it reads stays in ours.
  Relation subExpression(const TokenReader& tokens, int depth) {
    TokenReader copy = tokens;
    return evaluate(copy, depth + 1);
  }

  // Applies `use` to the operand after a select or project list; the default result when the
  // operand is neither a stored relation nor "(".
  // The default result, recorded in place of the form: no form took `token`.
  static Relation nothing(RecordedForm& form, std::string_view token) {
    if (form.recording()) {
      form.node().kind = PlanNode::Kind::kNothing;
      form.node().name = std::string(token);
      form.node().children.clear();
    }
    return form.yields(defaultResult());
  }

  template <typename Use>
  Relation withOperand(RecordedForm& form, TokenReader& tokens, int depth, Use use) {
    std::string_view operand = tokens.peek();
    if (const Relation* stored = engine_.findRelation(operand)) {
      tokens.read();
      recordStored(plan_, *stored);
      return form.yields(use(*stored));
    }
    if (operand == "(") return form.yields(use(subExpression(tokens, depth)));
    noticeOperand(operand);
    return nothing(form, operand);
  }

  Relation selection(TokenReader& tokens, int depth) {
    RecordedForm form(plan_, PlanNode::Kind::kSelect);
    tokens.read();
    if (!tokens.accept("(")) {
      noticeForm("select", tokens);
      return nothing(form, "select");
    }
    TokenList conditionList = tokens.readUntilClosed();
    if (form.recording()) form.node().text = joined(conditionList);
    return withOperand(form, tokens, depth, [&](const Relation& operand) {
      return condition(conditionList, operand, session_);
    });
  }

  Relation projection(TokenReader& tokens, int depth) {
    RecordedForm form(plan_, PlanNode::Kind::kProject);
    tokens.read();
    if (!tokens.accept("(")) {
      noticeForm("project", tokens);
      throw FatalError(std::string(messages::kProjectionSyntax));
    }
    TokenList names = tokens.readUntilClosed();
    if (form.recording())
      for (std::string_view name : names)
        if (name != ",") form.node().names.emplace_back(name);
    return withOperand(form, tokens, depth, [&](const Relation& operand) {
      std::vector<std::string_view> skipped;
      Relation value = engine_.projection(std::vector<std::string_view>(names.begin(), names.end()),
                                          operand, &skipped);
      // project ( Name, Year ): the glued comma, not a column Name, is the mistake.
      std::optional<Notice> gluedNames = glued(names);
      if (gluedNames) notices().report([&] { return gluedNames; });
      for (std::string_view name : skipped)
        if (!gluedNames) notices().report([&] { return notAColumn(name, operand); });
      return value;
    });
  }

  // rename ( a , b ) R: commas are optional separators; the token after one is always a name.
  Relation renaming(TokenReader& tokens, int depth) {
    RecordedForm form(plan_, PlanNode::Kind::kRename);
    tokens.read();
    if (!tokens.accept("(")) {
      noticeForm("rename", tokens);
      throw FatalError(std::string(messages::kRenameSyntax));
    }
    std::vector<std::string_view> names;
    while (tokens.peek() != ")") {
      tokens.accept(",");
      names.push_back(tokens.read());
    }
    tokens.read();
    if (form.recording()) form.node().names.assign(names.begin(), names.end());
    std::string_view operand = tokens.peek();
    if (const Relation* stored = engine_.findRelation(operand)) {
      tokens.read();
      recordStored(plan_, *stored);
      return form.yields(rename(names, *stored));
    }
    if (tokens.accept("(")) return form.yields(rename(names, subExpression(tokens, depth)));
    noticeOperand(operand);
    return nothing(form, operand);
  }

  // NAME [ op right ]: without an operator the value is a copy of the relation. `name` is
  // the left operand as written. Whatever follows the form is left unread.
  Relation operatorForm(std::string_view name, const Relation& left, TokenReader& tokens,
                        int depth) {
    std::string_view op = tokens.peek();
    if (!isOperator(op)) {
      // A left operand that is no stored relation has its own notice already.
      if (engine_.isRelation(name)) noticeUnread(tokens, 0, std::string(name), name);
      recordLeft(name, left);
      return engine_.copyOf(left);
    }
    tokens.read();
    RecordedForm form(plan_, op == "+"   ? PlanNode::Kind::kUnion
                             : op == "-" ? PlanNode::Kind::kDifference
                                         : PlanNode::Kind::kProduct);
    recordLeft(name, left);
    std::string_view right = tokens.peek();
    auto read = [&] {
      return std::string(name) + " " + std::string(op) + " " + std::string(right);
    };
    if (const Relation* stored = engine_.findRelation(right)) {
      noticeUnread(tokens, 1, read(), right);
      recordStored(plan_, *stored);
      return form.yields(apply(form, op, left, *stored));
    }
    if (right == "(") {
      Relation value = apply(form, op, left, subExpression(tokens, depth));
      notices().report([&] { return unreadAfterParenthesis(tokens, read()); });
      return form.yields(std::move(value));
    }
    noticeOperand(right);
    return nothing(form, right);
  }

  // The left operand of an operator form: `name` as written, and what it stood for.
  void recordLeft(std::string_view name, const Relation& left) {
    if (plan_ == nullptr) return;
    if (engine_.isRelation(name)) return recordStored(plan_, left);
    RecordedForm form(plan_, PlanNode::Kind::kStandIn);
    form.node().name = std::string(name);
    form.node().standIn = left.tableName();
    form.done(left);
  }

  void noticeUnread(const TokenReader& tokens, std::size_t ahead, std::string read,
                    std::string_view operand) {
    notices().report([&] { return leftOver(tokens, ahead, std::move(read), operand); });
  }

  // `tokens` stands at a "(": what follows its ")" was not read.
  static std::optional<Notice> unreadAfterParenthesis(const TokenReader& tokens, std::string read) {
    int depth = 0;
    for (std::size_t k = 0; k < tokens.remaining(); ++k) {
      std::string_view token = tokens.peek(k);
      if (k > 0) read.append(" ").append(token);
      depth += token == "(" ? 1 : token == ")" ? -1 : 0;
      if (depth == 0) return leftOver(tokens, k + 1, std::move(read), {});
    }
    return leftOver(tokens, tokens.remaining(), std::move(read), {});
  }

  // "(" NAME [ op right ]: the name is not looked up in advance; one that names no stored
  // relation gets the lookup's message, and its fallback relation stands as the left operand.
  Relation parenthesisedOperatorForm(TokenReader& tokens, int depth) {
    tokens.read();
    if (tokens.remaining() < 2) TokenReader::incomplete();
    std::string_view name = tokens.read();
    if (!engine_.isRelation(name)) {
      if (isAlgebraWord(name))
        notices().report([&] { return notice::AlgebraWordAsRelation{std::string(name)}; });
      else
        noticeOperand(name);
    }
    return operatorForm(name, engine_.getTableFromName(name), tokens, depth);
  }

  // A stored relation is renamed in a copy, a result in place.
  template <typename Operand>
  Relation rename(const std::vector<std::string_view>& names, Operand&& relation) {
    if (names.size() != relation.attributes().size())
      notices().report([&] {
        return notice::RenameCount{names.size(), relation.tableName(), columnNames(relation)};
      });
    return engine_.rename(names, std::forward<Operand>(relation));
  }

  Relation apply(RecordedForm& form, std::string_view op, const Relation& left,
                 const Relation& right) {
    if (op == "*") return engine_.crossProduct(left, right);
    bool refused = !left.sameAttributeNames(right);
    if (form.recording()) form.node().refused = refused;
    if (refused)
      notices().report([&] {
        return notice::NotUnionCompatible{op == "+" ? "union" : "diff", left.tableName(),
                                          right.tableName(), columnNames(left), columnNames(right)};
      });
    return op == "+" ? engine_.setUnion(left, right) : engine_.setDiff(left, right);
  }

  // The algebra word before `tokens` is not followed by its "(": a glued one, or another form.
  void noticeForm(std::string_view word, const TokenReader& tokens) {
    notices().report([&] { return glued(tokens.rest()); });
    notices().report([&] { return notice::Form{std::string(word)}; });
  }

  static std::vector<std::string> columnNames(const Relation& relation) {
    std::vector<std::string> names;
    for (const Attribute& column : relation.attributes()) names.emplace_back(column.name());
    return names;
  }

  // An operand that is neither stored nor "(" leaves the default result; ";" means the
  // statement ended early, which has its own message.
  void noticeOperand(std::string_view operand) {
    if (operand != ";") notices().report([&] { return notStored(operand, engine_.relations()); });
  }

  Notices& notices() { return session_.notices(); }

  Session& session_;
  DBEngine& engine_;
  PlanRecorder* plan_;
};

}  // namespace

Relation expression(TokenReader& tokens, Session& session) {
  return Evaluator(session).evaluate(tokens, 0);
}

std::optional<Notice> leftOver(const TokenReader& tokens, std::size_t ahead, std::string read,
                               std::string_view operand) {
  std::string rest;
  int depth = 0;
  for (std::size_t k = ahead; k < tokens.remaining(); ++k) {
    std::string_view token = tokens.peek(k);
    if (token == ";" || (token == ")" && depth == 0)) break;
    depth += token == "(" ? 1 : token == ")" ? -1 : 0;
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

#include "app/hints.h"

#include <array>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace {

std::string listed(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list.append(list.empty() ? "" : ", ").append(name);
  return list;
}

// What was probably meant by an operator or connective that is none.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kMeant{{
    {"=", "=="},
    {"<>", "!="},
    {"=!", "!="},
    {"=<", "<="},
    {"=>", ">="},
    {"and", "&&"},
    {"AND", "&&"},
    {"&", "&&"},
    {"or", "||"},
    {"OR", "||"},
    {"|", "||"},
    {"not", "!="},
    {"eq", "=="},
    {"===", "=="},
}};

std::string meant(std::string_view written, std::string_view otherwise) {
  for (const auto& [typo, word] : kMeant)
    if (typo == written) return "write " + std::string(word);
  return std::string(otherwise);
}

// One wording a cause: a cause without one does not compile.
using namespace notice;

std::string text(const CommandWordCase& n) {
  return "command words are upper case: write " + n.word + ", not " + n.typed;
}

std::string text(const AlgebraWordCase& n) {
  return "select, project and rename are lower case: write " + n.word + ", not " + n.typed;
}

std::string text(const NotAStatement& n) {
  return n.first +
         " begins no statement: a statement begins with a command word (CREATE, INSERT, "
         "SHOW, SAVE, OPEN, CLOSE, EXIT ...) or reads NAME <- expression ; HELP ; shows them";
}

std::string text(const SemicolonAttached& n) {
  return "the final ; is a token of its own, with a blank before it: ... " +
         n.last.substr(0, n.last.size() - 1) + " ;";
}

std::string text(const NoFinalSemicolon& n) {
  return "a statement is one line and ends with a ; of its own, after a blank: ... " + n.last +
         " ;";
}

std::string text(const RelationNotStored& n) {
  std::string text = "no relation named " + n.name + " is stored";
  if (n.closest.empty()) return text + " (names are case-sensitive; HELP ; lists the stored ones)";
  return text + "; the closest: " + listed(n.closest);
}

std::string text(const AttributeNotFound& n) {
  std::string text = n.relation + " has no column " + n.name;
  if (n.columns.empty()) return text + "; it has no columns at all";
  return text + "; its columns: " + listed(n.columns);
}

std::string text(const UnquotedOperand& n) {
  return n.operand +
         " is neither a column nor a quoted value, so nothing was filtered from there on; "
         "write \"" +
         n.operand + "\"";
}

std::string text(const BlankInValue& n) {
  return "a value holds no blank: " + n.literal + " " + n.next +
         " are two tokens, so the value is " + n.literal.substr(1) +
         " and the condition ended at " + n.next;
}

std::string text(const UnknownOperator& n) {
  return n.op + " is no comparison operator, so it filtered nothing; " +
         meant(n.op, "the operators are == != < <= > >=");
}

std::string text(const UnknownConnective& n) {
  return n.token + " is no connective, so the condition ended before it; " +
         meant(n.token, "join comparisons with && or ||");
}

std::string text(const TargetExists& n) {
  return "a relation named " + n.target +
         " was stored already: the new one is stored after it and SHOW " + n.target +
         " ; shows the older one; CLOSE " + n.target + " ; first to replace it";
}

std::string text(const TokensLeftOver& n) {
  if (n.operand.empty())
    return n.rest + " was not read: the expression ends after its right operand";
  return n.rest + " was not read: one operator is applied at each level; write " + n.beforeOperand +
         " ( " + n.operand + " " + n.rest + " )";
}

std::string text(const AlgebraWordAsRelation& n) {
  return "only NAME op operand is read after this (, so " + n.word +
         " was looked up as a relation name; store the inner result first (T <- " + n.word +
         " ... ;) and write its name here";
}

std::string text(const NoDataChanged& n) {
  return n.statement + " only checks its syntax: it changes no data";
}

std::string text(const InsertType& n) {
  bool quoted = n.value.starts_with('"');
  std::string bare = quoted ? n.value.substr(1, n.value.find('"', 1) - 1) : n.value;
  std::string column = "column " + n.column + " is " + n.type;
  if (quoted) return column + ": its values are written without quotes, " + bare;
  return column + ": its values are written in double quotes, \"" + bare + "\"";
}

std::string text(const ReplayStopped& n) {
  return "the replay of " + n.file + " stopped at its line " + std::to_string(n.line) + "; " +
         std::to_string(n.after) + (n.after == 1 ? " line after it was" : " lines after it were") +
         " not replayed.";
}

}  // namespace

std::string hintText(const Notice& notice) {
  return "hint: " + std::visit([](const auto& cause) { return text(cause); }, notice);
}

#include "app/hints.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

using Cause = Notice::Cause;
using Details = std::vector<std::string>;

std::string listed(Details::const_iterator begin, Details::const_iterator end) {
  std::string list;
  for (auto it = begin; it != end; ++it) list.append(list.empty() ? "" : ", ").append(*it);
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

// R + S - T: the unread "- T" belongs in parentheses around the last operand read.
std::string regrouped(const std::string& read, const std::string& rest) {
  std::size_t last = read.rfind(' ');
  bool operatorFollows =
      rest.size() > 1 && (rest[0] == '+' || rest[0] == '-' || rest[0] == '*') && rest[1] == ' ';
  if (last == std::string::npos || !operatorFollows || read.back() == ')')
    return "the expression ends after its right operand";
  return "one operator is applied at each level; write " + read.substr(0, last + 1) + "( " +
         read.substr(last + 1) + " " + rest + " )";
}

std::string quotingFix(const Details& d) {
  bool quoted = d[0].starts_with('"');
  std::string bare = quoted ? d[0].substr(1, d[0].find('"', 1) - 1) : d[0];
  if (quoted)
    return "column " + d[1] + " is " + d[2] + ": its values are written without quotes, " + bare;
  return "column " + d[1] + " is " + d[2] + ": its values are written in double quotes, \"" + bare +
         "\"";
}

struct Hint {
  Cause cause;
  std::string (*text)(const Details&);
};

// One entry a cause, in the order of the causes.
constexpr Hint kHints[] = {
    {Cause::kCommandWordCase,
     [](const Details& d) {
       return "command words are upper case: write " + d[1] + ", not " + d[0];
     }},
    {Cause::kAlgebraWordCase,
     [](const Details& d) {
       return "select, project and rename are lower case: write " + d[1] + ", not " + d[0];
     }},
    {Cause::kNotAStatement,
     [](const Details& d) {
       return d[0] +
              " begins no statement: a statement begins with a command word (CREATE, INSERT, "
              "SHOW, SAVE, OPEN, CLOSE, EXIT ...) or reads NAME <- expression ; HELP ; shows them";
     }},
    {Cause::kSemicolonAttached,
     [](const Details& d) {
       return "the final ; is a token of its own, with a blank before it: ... " +
              d[0].substr(0, d[0].size() - 1) + " ;";
     }},
    {Cause::kNoFinalSemicolon,
     [](const Details& d) {
       return "a statement is one line and ends with a ; of its own, after a blank: ... " + d[0] +
              " ;";
     }},
    {Cause::kRelationNotStored,
     [](const Details& d) {
       std::string text = "no relation named " + d[0] + " is stored";
       if (d.size() == 1) return text + " (names are case-sensitive; HELP ; lists the stored ones)";
       return text + "; the closest: " + listed(d.begin() + 1, d.end());
     }},
    {Cause::kAttributeNotFound,
     [](const Details& d) {
       std::string text = d[1] + " has no column " + d[0];
       if (d.size() == 2) return text + "; it has no columns at all";
       return text + "; its columns: " + listed(d.begin() + 2, d.end());
     }},
    {Cause::kUnquotedOperand,
     [](const Details& d) {
       return d[0] +
              " is neither a column nor a quoted value, so nothing was filtered from "
              "there on; write \"" +
              d[0] + "\"";
     }},
    {Cause::kBlankInValue,
     [](const Details& d) {
       return "a value holds no blank: " + d[0] + " " + d[1] + " are two tokens, so the value is " +
              d[0].substr(1) + " and the condition ended at " + d[1];
     }},
    {Cause::kUnknownOperator,
     [](const Details& d) {
       return d[0] + " is no comparison operator, so it filtered nothing; " +
              meant(d[0], "the operators are == != < <= > >=");
     }},
    {Cause::kUnknownConnective,
     [](const Details& d) {
       return d[0] + " is no connective, so the condition ended before it; " +
              meant(d[0], "join comparisons with && or ||");
     }},
    {Cause::kTargetExists,
     [](const Details& d) {
       return "a relation named " + d[0] +
              " was stored already: the new one is stored after it "
              "and SHOW " +
              d[0] + " ; shows the older one; CLOSE " + d[0] + " ; first to replace it";
     }},
    {Cause::kTokensLeftOver,
     [](const Details& d) { return d[1] + " was not read: " + regrouped(d[0], d[1]); }},
    {Cause::kAlgebraWordAsRelation,
     [](const Details& d) {
       return "only NAME op operand is read after this (, so " + d[0] +
              " was looked up as a relation name; store the inner result first "
              "(T <- " +
              d[0] + " ... ;) and write its name here";
     }},
    {Cause::kNoDataChanged,
     [](const Details& d) { return d[0] + " only checks its syntax: it changes no data"; }},
    {Cause::kInsertType, quotingFix},
    {Cause::kReplayStopped,
     [](const Details& d) {
       return "the replay of " + d[0] + " stopped at its line " + d[1] + "; " + d[2] +
              (d[2] == "1" ? " line after it was" : " lines after it were") + " not replayed.";
     }},
};

constexpr bool oneEntryPerCauseInOrder() {
  if (std::size(kHints) != Notice::kCauseCount) return false;
  for (std::size_t i = 0; i < std::size(kHints); ++i)
    if (kHints[i].cause != static_cast<Cause>(i)) return false;
  return true;
}
static_assert(oneEntryPerCauseInOrder());

}  // namespace

std::string hintText(const Notice& notice) {
  return "hint: " + kHints[static_cast<std::size_t>(notice.cause)].text(notice.details);
}

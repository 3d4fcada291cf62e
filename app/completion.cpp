#include "app/completion.h"

#include <algorithm>
#include <array>

#include "app/terminal_statements.h"
#include "base/ascii_case.h"
#include "base/text_width.h"
#include "parser/statement_words.h"
#include "parser/tokenizer.h"
#include "table/display_modes.h"

namespace {

using Words = std::vector<std::string_view>;

Words statementWords() {
  Words words;
  for (const CommandWord& command : commandWords()) words.push_back(command.word);
  for (const TerminalStatement& statement : terminalStatements()) words.push_back(statement.word);
  return words;
}

Words algebraWords() { return Words(kAlgebraWords.begin(), kAlgebraWords.end()); }

// What may stand where the word is typed.
struct Offer {
  Words words;
  bool relations = false;
  bool allColumns = false;
  const Relation* columnsOf = nullptr;
};

Offer anything() {
  Offer offer{statementWords(), true, true};
  offer.words.insert(offer.words.end(), kAlgebraWords.begin(), kAlgebraWords.end());
  offer.words.insert(offer.words.end(), kFormWords.begin(), kFormWords.end());
  return offer;
}

Offer relationsAnd(Words words = {}) { return Offer{std::move(words), true}; }

// Inside the list of a select or project: the columns of the operand that follows the list's
// ")" in `after`, when it is stored; of every relation otherwise.
Offer columnsOfOperand(std::string_view after, const Catalogue& catalogue) {
  int depth = 1;
  bool closed = false;
  for (std::string_view token : tokenize(after)) {
    if (closed) {
      if (const Relation* operand = catalogue.first(token)) return Offer{{}, false, false, operand};
      break;
    }
    depth += token == "(" ? 1 : token == ")" ? -1 : 0;
    closed = depth == 0;
  }
  return Offer{{}, false, true};
}

// expression -> algebra-word "(" list ")" operand | NAME [ op operand ] | "(" NAME op operand ")"
Offer inExpression(TokenList typed, std::string_view after, const Catalogue& catalogue) {
  enum class Opened { kColumns, kNewNames, kGroup };
  std::vector<Opened> open;  // each "(" not yet closed
  std::string_view last;
  bool listClosed = false;  // the last token closes a list, which its operand follows
  for (std::string_view token : typed) {
    if (token == "(")
      open.push_back(last == "select" || last == "project" ? Opened::kColumns
                     : last == "rename"                    ? Opened::kNewNames
                                                           : Opened::kGroup);
    listClosed = token == ")" && !open.empty() && open.back() != Opened::kGroup;
    if (token == ")" && !open.empty()) open.pop_back();
    last = token;
  }
  if (!open.empty() && open.back() == Opened::kColumns) return columnsOfOperand(after, catalogue);
  if (!open.empty() && open.back() == Opened::kNewNames) return Offer{};
  if (last.empty()) return relationsAnd(algebraWords());
  // Where only a stored name or "(" may stand.
  if (listClosed || last == "(" || isOperator(last)) return relationsAnd();
  // "(" after an algebra word, an operator or the end: nothing to complete.
  return Offer{};
}

Offer offerFor(std::string_view before, std::string_view after, const Catalogue& catalogue) {
  TokenList typed = tokenize(before);
  std::size_t n = typed.size();
  if (n == 0) return relationsAnd(statementWords());
  std::string_view first = typed.front();
  if (n >= 2 && typed[1] == "<-") return inExpression(typed.after(2), after, catalogue);
  if (first == "SHOW" || first == "LATEX" || first == "SQL")
    return inExpression(typed.after(1), after, catalogue);
  if (first == "EXPLAIN") {
    if (n == 1)
      return relationsAnd({"STEPS", kAlgebraWords[0], kAlgebraWords[1], kAlgebraWords[2]});
    return inExpression(typed.after(typed[1] == "STEPS" ? 2 : 1), after, catalogue);
  }
  // compare -> operand operand, each a name or "(" expression ")", any form inside
  if (first == "COMPARE") {
    if (typed.back() == "(" && n <= 3) return relationsAnd(algebraWords());
    if (n == 1 || (n == 2 && typed[1] != "(")) return relationsAnd();
    return inExpression(typed.after(1), after, catalogue);
  }
  if (first == "HELP") return n == 1 ? Offer{statementWords()} : Offer{};
  if (first == "MODE") return n == 1 ? Offer{displayModeWords()} : Offer{};
  if (first == "TRACE" || first == "TIMER" || first == "PAGER")
    return n == 1 ? Offer{{"ON", "OFF"}} : Offer{};
  if (first == "CLOSE") return n == 1 ? relationsAnd() : Offer{};
  if (first == "SAVE" || first == "OPEN" || first == "EXIT" || first == "UNDO") return Offer{};
  if (first == "CREATE" && n == 1) return Offer{{"TABLE"}};
  if (first == "DELETE") return n == 1 ? Offer{{"FROM"}} : n == 2 ? relationsAnd() : anything();
  if (first == "UPDATE") return n == 1 ? relationsAnd() : n == 2 ? Offer{{"SET"}} : anything();
  if (first != "INSERT") return anything();
  // insert -> "INTO" NAME "VALUES" "FROM" ( "(" tuple | "RELATION" expression ) ";"
  static constexpr std::array<std::string_view, 5> kInsertForm{"INTO", "", "VALUES", "FROM",
                                                               "RELATION"};
  if (n == 2) return typed[1] == "INTO" ? relationsAnd() : Offer{};
  if (n <= kInsertForm.size()) return Offer{{kInsertForm[n - 1]}};
  if (typed[5] == "RELATION") return inExpression(typed.after(6), after, catalogue);
  return Offer{};  // the values of a tuple
}

}  // namespace

std::vector<std::string> completionsFor(std::string_view before, std::string_view prefix,
                                        std::string_view after, const Catalogue& catalogue) {
  Offer offer = offerFor(before, after, catalogue);
  std::vector<std::string> candidates;
  for (std::string_view word : offer.words)
    if (ascii::startsIgnoringCase(word, prefix)) candidates.emplace_back(word);
  auto consider = [&](std::string_view name) {
    if (!name.empty() && name.starts_with(prefix)) candidates.emplace_back(name);
  };
  auto considerColumns = [&](const Relation& relation) {
    for (const Attribute& column : relation.attributes()) consider(column.name());
  };
  if (offer.columnsOf != nullptr) considerColumns(*offer.columnsOf);
  if (offer.relations || offer.allColumns)
    for (const Relation& relation : catalogue) {
      if (offer.relations) consider(relation.tableName());
      if (offer.allColumns) considerColumns(relation);
    }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  return candidates;
}

std::string candidateColumns(const std::vector<std::string>& candidates, std::size_t width,
                             std::size_t mostRows) {
  constexpr std::size_t kGap = 2;
  std::vector<std::size_t> widths;
  widths.reserve(candidates.size());
  for (const std::string& candidate : candidates) widths.push_back(displayWidth(candidate));
  std::size_t widest = candidates.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
  std::size_t columns = std::max<std::size_t>(1, (width + kGap) / (widest + kGap));
  mostRows = std::max<std::size_t>(1, mostRows);
  std::size_t shown = std::min(candidates.size(), columns * mostRows);
  std::size_t rows = (shown + columns - 1) / columns;
  std::string listing;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t i = row; i < shown; i += rows) {
      listing += candidates[i];
      if (i + rows < shown) listing.append(widest + kGap - widths[i], ' ');
    }
    listing += '\n';
  }
  if (shown < candidates.size())
    listing += "... and " + std::to_string(candidates.size() - shown) +
               " more; type more of the name to narrow them\n";
  return listing;
}

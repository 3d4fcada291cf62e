/*
 * Works out what Tab offers for the word being typed and lays the candidates out for display. The
 * text before the word is tokenized and walked through the form of its statement, which yields an
 * Offer: fixed words, and which relation or column names may join them. completionsFor filters
 * that offer by the prefix and returns it sorted; completedWord relies on that order, while
 * candidateColumns prints whatever order it is given. No state is kept between calls, so each one
 * reads the catalogue afresh.
 */
#include "app/completion.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "app/terminal_statements.h"
#include "app/typed_text.h"
#include "base/ascii_case.h"
#include "base/text_width.h"
#include "parser/expression_reader.h"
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
  // The name of every relation in the catalogue joins the words.
  bool relations = false;
  // The columns of every relation join in; a name that several share is merged in completionsFor.
  bool allColumns = false;
  // When set, the columns of this relation join in. It points into the catalogue, so the catalogue
  // must outlive the offer.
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
  TokenList rest = tokenize(after);
  std::size_t close = closingParenthesis(rest);
  // For `after` = ", b ) R ;" the ")" is token 2 and the operand R is token 3. Without a ")" or
  // with nothing after it the test fails, and an operand that is not a stored name finds no
  // relation: both fall back to all columns.
  if (close + 1 < rest.size())
    if (const Relation* operand = catalogue.first(rest[close + 1]))
      return Offer{{}, false, false, operand};
  return Offer{{}, false, true};
}

// What the expression reader looks for where `typed`, the start of an expression, ends.
Offer inExpression(const TokenList& typed, std::string_view after, const Catalogue& catalogue) {
  switch (expectedAfter(typed, catalogue)) {
    case Expected::kExpression:
      return relationsAnd(algebraWords());
    case Expected::kOperand:
    case Expected::kRelation:
      return relationsAnd();
    case Expected::kColumns:
      return columnsOfOperand(after, catalogue);
    case Expected::kNothing:
      break;
  }
  return Offer{};
}

// compare -> operand operand, each a name or "(" expression ")", any form inside
Offer inOperands(const TokenList& typed, std::string_view after, const Catalogue& catalogue) {
  // After "R" the second operand is due, so relations are offered; after "R S" both are there and
  // nothing is. A token other than "(" counts as a whole operand, stored or not.
  TokenList rest = typed;
  for (int operand = 0; operand < 2; ++operand) {
    if (rest.empty()) return relationsAnd();
    if (rest.front() != "(") {
      rest = rest.after(1);
      continue;
    }
    TokenList inside = rest.after(1);
    std::size_t close = closingParenthesis(inside);
    // closingParenthesis answers the size when nothing closes: the word is then inside this
    // operand, and the expression reader decides from the tokens after its "(".
    if (close == inside.size()) return inExpression(inside, after, catalogue);
    rest = inside.after(close + 1);
  }
  return Offer{};
}

bool among(std::span<const std::string_view> words, std::string_view token) {
  return std::find(words.begin(), words.end(), token) != words.end();
}

// The place's own offer, where its token is being typed.
Offer offerOf(const FormPlace& place) {
  if (place.slot == Slot::kRelation) return relationsAnd();
  if (place.slot == Slot::kStatementWord) return Offer{statementWords()};
  return Offer{Words(place.words.begin(), place.words.end())};
}

// What the place of `form` where `typed` ends offers: each place takes the token typed there
// and hands the rest on.
Offer inForm(StatementForm form, TokenList typed, std::string_view after,
             const Catalogue& catalogue) {
  for (std::size_t k = 0; k < form.size(); ++k) {
    const FormPlace& place = form[k];
    // An expression or a pair of operands takes all the tokens left, so the places after it in the
    // form are not looked at.
    if (place.slot == Slot::kExpression) return inExpression(typed, after, catalogue);
    if (place.slot == Slot::kOperands) return inOperands(typed, after, catalogue);
    if (place.slot == Slot::kAnything) return anything();
    bool matches = !typed.empty() && among(place.words, typed.front());
    if (place.slot == Slot::kOptionalWords && !matches) {
      // The optional word was left out, so the rest of the form gets the same tokens, none
      // consumed. With nothing typed yet, both are possible next: the optional words are added to
      // what follows them.
      Offer offer = inForm(form.subspan(k + 1), typed, after, catalogue);
      if (typed.empty())
        offer.words.insert(offer.words.begin(), place.words.begin(), place.words.end());
      return offer;
    }
    if (typed.empty()) return offerOf(place);
    // A wrong fixed word ends the walk with no offer; the other slots that get here accept any
    // token.
    if (place.slot == Slot::kWords && !matches) return Offer{};
    typed = typed.after(1);
  }
  return Offer{};
}

// The form of the statement whose word is `word`, or nothing for a word of none.
std::optional<StatementForm> formOf(std::string_view word) {
  for (const CommandWord& command : commandWords())
    if (command.word == word) return command.form;
  for (const TerminalStatement& statement : terminalStatements())
    if (statement.word == word) return statement.form;
  return std::nullopt;
}

Offer offerFor(std::string_view before, std::string_view after, const Catalogue& catalogue) {
  TokenList typed = tokenize(before);
  if (typed.empty()) return relationsAnd(statementWords());
  // Tested before the statement word is looked up, so an assignment goes to the expression reader
  // whatever its first token is. The two tokens dropped are the name and the arrow.
  if (isAssignment(typed)) return inExpression(typed.after(2), after, catalogue);
  std::optional<StatementForm> form = formOf(typed.front());
  if (!form) return anything();
  return inForm(*form, typed.after(1), after, catalogue);
}

}  // namespace

std::vector<std::string> completionsFor(std::string_view before, std::string_view prefix,
                                        std::string_view after, const Catalogue& catalogue) {
  Offer offer = offerFor(before, after, catalogue);
  std::vector<std::string> candidates;
  for (std::string_view word : offer.words)
    if (ascii::startsIgnoringCase(word, prefix)) candidates.emplace_back(word);
  auto consider = [&](std::string_view name) {
    // An empty name would pass any empty prefix and become a blank candidate.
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
  // unique drops only equal neighbours, so the sort has to come first.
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
  // The last column needs no gap after it, hence kGap added to the width: 78 wide with a widest of
  // 8 gives 80 / 10 = 8 columns, not 7. A candidate wider than the window still gets one column.
  std::size_t columns = std::max<std::size_t>(1, (width + kGap) / (widest + kGap));
  mostRows = std::max<std::size_t>(1, mostRows);
  std::size_t shown = std::min(candidates.size(), columns * mostRows);
  // Rounded up: 10 shown in 4 columns take 3 rows, the first holding candidates 0, 3, 6 and 9. No
  // candidates give no rows and an empty listing.
  std::size_t rows = (shown + columns - 1) / columns;
  std::string listing;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t i = row; i < shown; i += rows) {
      listing += candidates[i];
      // Padding counts display width, not bytes, and is left off the last entry of a row.
      if (i + rows < shown) listing.append(widest + kGap - widths[i], ' ');
    }
    listing += '\n';
  }
  if (shown < candidates.size())
    listing += "... and " + std::to_string(candidates.size() - shown) +
               " more; type more of the name to narrow them\n";
  return listing;
}

// Sorted, all candidates share what the first and the last share; compared as the editor holds
// them, so that a character is never cut.
std::optional<std::string> completedWord(const std::vector<std::string>& candidates,
                                         std::string_view prefix, bool atEnd) {
  std::wstring first = widen(candidates.front());
  std::wstring last = widen(candidates.back());
  std::size_t shared =
      std::mismatch(first.begin(), first.end(), last.begin(), last.end()).first - first.begin();
  std::wstring completed = first.substr(0, shared);
  if (candidates.size() == 1 && atEnd) completed += L' ';
  // Lengths are compared, so the typed word is never shortened: for "s", SHOW and a relation sales
  // share nothing, and 0 is not more than 1. A word typed in full in another case is left as it is
  // too.
  if (completed.size() <= widen(prefix).size()) return std::nullopt;
  return narrow(completed);
}

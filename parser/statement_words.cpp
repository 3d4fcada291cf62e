/*
 * Keeps one table that ties each command word to its handler and to the form of its statement, and
 * classifies token lists by it. The first token is looked up among the command words before an
 * assignment is considered, so the two readings cannot both apply. Words are compared exactly,
 * case included. The order of the rows matters twice: it is the order of the listed words, and
 * wordOf uses the enum's value as an index.
 */
#include "parser/statement_words.h"

#include <algorithm>

#include "parser/commands.h"

namespace {

// Each place's one word.
constexpr std::string_view kTable[] = {"TABLE"};
// A FormPlace holds a span and not the words themselves, so even a single word needs a named array
// that lives as long as the table.
constexpr std::string_view kIntoPlace[] = {kInto};
constexpr std::string_view kValuesPlace[] = {kValues};
constexpr std::string_view kFromPlace[] = {kFrom};
constexpr std::string_view kRelation[] = {"RELATION"};
constexpr std::string_view kSet[] = {"SET"};

// create -> "TABLE" ...          insert -> "INTO" NAME "VALUES" "FROM" "RELATION" expression
// update -> NAME "SET" ...       delete -> "FROM" NAME ...
// show -> expression             close -> NAME
constexpr FormPlace kCreateForm[] = {{Slot::kWords, kTable}, {Slot::kAnything}};
// This follows the form that inserts a relation; a line that gives its values directly leaves it
// at the FROM place.
constexpr FormPlace kInsertForm[] = {{Slot::kWords, kIntoPlace},   {Slot::kRelation},
                                     {Slot::kWords, kValuesPlace}, {Slot::kWords, kFromPlace},
                                     {Slot::kWords, kRelation},    {Slot::kExpression}};
constexpr FormPlace kUpdateForm[] = {{Slot::kRelation}, {Slot::kWords, kSet}, {Slot::kAnything}};
constexpr FormPlace kDeleteForm[] = {
    {Slot::kWords, kFromPlace}, {Slot::kRelation}, {Slot::kAnything}};
constexpr FormPlace kShowForm[] = {{Slot::kExpression}};
constexpr FormPlace kCloseForm[] = {{Slot::kRelation}};

// In the order of Statement.
constexpr std::array<CommandWord, 9> kCommandWords{{
    {Statement::kCreate, "CREATE", createCMD, false, kCreateForm},
    {Statement::kInsert, kInsertWord, insertCMD, false, kInsertForm},
    {Statement::kShow, "SHOW", showCMD, false, kShowForm},
    {Statement::kSave, "SAVE", saveCMD, false, {}},
    {Statement::kOpen, "OPEN", openCMD, false, {}},
    {Statement::kClose, "CLOSE", closeCMD, false, kCloseForm},
    {Statement::kExit, "EXIT", exitCMD, false, {}},
    {Statement::kUpdate, "UPDATE", updateCMD, true, kUpdateForm},
    {Statement::kDelete, "DELETE", deleteCMD, true, kDeleteForm},
}};

template <typename Words>
bool among(const Words& words, std::string_view token) {
  return std::find(words.begin(), words.end(), token) != words.end();
}

}  // namespace

std::span<const CommandWord> commandWords() { return kCommandWords; }

// Gives "CREATE, INSERT, SHOW, SAVE, OPEN, CLOSE, EXIT": UPDATE and DELETE are marked syntaxOnly
// and left out.
std::string listedCommandWords() {
  std::string list;
  for (const CommandWord& command : kCommandWords)
    if (!command.syntaxOnly) list.append(list.empty() ? "" : ", ").append(command.word);
  return list;
}

std::string listedAlgebraWords() {
  std::string list;
  // The separator goes before its word: with three words, none before the first, a comma before
  // the second and " and " before the third.
  for (std::size_t i = 0; i < kAlgebraWords.size(); ++i)
    list.append(i == 0                          ? ""
                : i + 1 == kAlgebraWords.size() ? " and "
                                                : ", ")
        .append(kAlgebraWords[i]);
  return list;
}

bool isAlgebraWord(std::string_view token) { return among(kAlgebraWords, token); }
bool isOperator(std::string_view token) { return among(kOperators, token); }

Statement statementOf(const TokenList& tokens) {
  if (tokens.empty()) return Statement::kNone;
  for (const CommandWord& command : kCommandWords)
    if (command.word == tokens.front()) return command.statement;
  return isAssignment(tokens) ? Statement::kAssignment : Statement::kNone;
}

// The value of the enum is the row, so kClose, 5, gives CLOSE. kAssignment and kNone lie past the
// last row and must not be passed; a new command needs its row at the same place as its enum
// value.
std::string_view wordOf(Statement statement) {
  return kCommandWords[static_cast<std::size_t>(statement)].word;
}

bool isAssignment(const TokenList& tokens) {
  // The size is tested first, so that a line of one token is not read past its end.
  return tokens.size() > 1 && tokens[1] == kArrow &&
         std::none_of(kCommandWords.begin(), kCommandWords.end(),
                      [&](const CommandWord& command) { return command.word == tokens[0]; });
}

// Only the first tokens are looked at, so a name comes back even when the rest of the line is
// malformed.
std::string_view relationMadeBy(const TokenList& tokens) {
  if (tokens.size() > 2 && tokens[0] == "CREATE" && tokens[1] == "TABLE") return tokens[2];
  if (isAssignment(tokens)) return tokens[0];
  return {};
}

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/catalogue.h"
#include "parser/plan.h"
#include "table/relation.h"

// What a statement did that its author may well not have meant: a name that is stored nowhere,
// a condition that stopped early, tokens that were never read. The statement's own messages
// stay as they are; a notice only records what was seen, one type a cause with named fields,
// and whoever runs the statements decides whether to explain it (app/hints.cpp words each).
namespace notice {

struct CommandWordCase {  // show for SHOW
  std::string typed, word;
  bool operator==(const CommandWordCase&) const = default;
};
struct AlgebraWordCase {  // SELECT for select
  std::string typed, word;
  bool operator==(const AlgebraWordCase&) const = default;
};
struct NotAStatement {
  std::string first;  // the first token
  bool operator==(const NotAStatement&) const = default;
};
struct SemicolonAttached {
  std::string last;  // the last token, which ends in ";"
  bool operator==(const SemicolonAttached&) const = default;
};
struct NoFinalSemicolon {
  std::string last;
  bool operator==(const NoFinalSemicolon&) const = default;
};
struct RelationNotStored {
  std::string name;
  std::vector<std::string> closest;  // the closest stored names, closest first
  bool operator==(const RelationNotStored&) const = default;
};
struct AttributeNotFound {
  std::string name, relation;
  std::vector<std::string> columns;  // the relation's
  bool operator==(const AttributeNotFound&) const = default;
};
struct UnquotedOperand {
  std::string operand;  // the right operand of a comparison
  bool operator==(const UnquotedOperand&) const = default;
};
struct BlankInValue {
  std::string literal, next;  // "Turkey and Sandwich"
  bool operator==(const BlankInValue&) const = default;
};
struct UnknownOperator {
  std::string op;
  bool operator==(const UnknownOperator&) const = default;
};
struct UnknownConnective {
  std::string token;  // where a connective was looked for
  bool operator==(const UnknownConnective&) const = default;
};
struct TargetExists {
  std::string target;
  bool olderJustMade = false;  // the older one was made by the statement kept last
  bool inReplay = false;       // a line of OPEN, which UNDO takes back whole
  bool operator==(const TargetExists&) const = default;
};
// Tokens of an expression that were never read: `read` is what was, `rest` the tokens after it
// up to the ";" or ")" that closes them, each joined by blanks. When `rest` goes on with an
// operator after a right operand that is a name, `beforeOperand` is what was read before that
// operand and `operand` the operand; both are empty otherwise.
struct TokensLeftOver {
  std::string read, rest, beforeOperand, operand;
  bool operator==(const TokensLeftOver&) const = default;
};
struct AlgebraWordAsRelation {
  std::string word;
  bool operator==(const AlgebraWordAsRelation&) const = default;
};
struct NoDataChanged {
  std::string statement;  // "UPDATE" or "DELETE FROM"
  bool operator==(const NoDataChanged&) const = default;
};
struct InsertType {
  std::string value, column, type;  // the value as written
  bool operator==(const InsertType&) const = default;
};
struct ReplayStopped {
  std::string file;
  std::size_t line;   // where it stopped
  std::size_t after;  // the lines after it
  bool operator==(const ReplayStopped&) const = default;
};

// Tokens that run into each other: a comma or parenthesis glued to a value, an operator to its
// operands. `typed` is a run of tokens as typed, `spaced` the same as it should be written.
struct GluedTokens {
  std::string typed, spaced;
  bool operator==(const GluedTokens&) const = default;
};
// What a word that other programs know asks for.
enum class Asked { kLeave, kHelp, kList };
struct NotHere {  // quit, .help, .tables ...
  std::string word;
  Asked asked;
  bool operator==(const NotHere&) const = default;
};
struct ColumnMisspelt {  // Sidd for Sid, on either side of a comparison or in a column list
  std::string name, relation;
  std::vector<std::string> closest;  // the closest columns, closest first
  bool operator==(const ColumnMisspelt&) const = default;
};
struct BlankInTuple {
  std::string first, second;  // "Turkey and Sandwich", two values of a tuple
  bool operator==(const BlankInTuple&) const = default;
};
struct Form {
  std::string word;  // the algebra word whose form was not followed
  bool operator==(const Form&) const = default;
};
struct NotUnionCompatible {
  std::string verb;  // "union" or "diff"
  std::string left, right;
  std::vector<std::string> leftColumns, rightColumns;
  bool operator==(const NotUnionCompatible&) const = default;
};
struct RenameCount {
  std::size_t given;
  std::string relation;
  std::vector<std::string> columns;
  bool operator==(const RenameCount&) const = default;
};
struct OrderingNotInteger {  // < on a VARCHAR column
  std::string op, column, type;
  bool operator==(const OrderingNotInteger&) const = default;
};

// What a SAVE at a terminal wrote.
struct Saved {
  std::string file;
  std::size_t statements;
  bool operator==(const Saved&) const = default;
};
// A relation closed in this run that the statements written to `file` make again.
struct ClosedInFile {
  std::string relation, file, name;  // `name`: what OPEN is given
  bool operator==(const ClosedInFile&) const = default;
};
struct NameNeeded {  // SAVE ; at a terminal, which would write ;.txt
  std::string statement;
  bool operator==(const NameNeeded&) const = default;
};
struct TxtAdded {  // SAVE school.txt ; writes school.txt.txt
  std::string statement, name;
  bool operator==(const TxtAdded&) const = default;
};

// CREATE TABLE of a name stored already: a second relation of the name, which every INSERT INTO
// it fills too and lookups never find.
struct TableStored {
  std::string name;
  bool operator==(const TableStored&) const = default;
};
// A value of an INTEGER column that is no 32-bit integer written alone (12abc, 99999999999).
struct NotAnInteger {
  std::string value, column;
  bool operator==(const NotAnInteger&) const = default;
};
// The first result of a run that holds a tuple more than once (project and union keep them).
struct DuplicatesKept {
  std::string relation;
  std::size_t tuples, distinct;
  bool operator==(const DuplicatesKept&) const = default;
};
// What an OPEN at a terminal replayed: its statements and the relations they made, in order.
struct Opened {
  std::string file;
  std::size_t statements;
  std::vector<std::string> made;  // the first few
  std::size_t madeMore;           // made beyond those
  bool operator==(const Opened&) const = default;
};

// A level of a condition too short to compare, so it kept every tuple: `text` is what it held.
struct ConditionTooShort {
  std::string text;
  bool operator==(const ConditionTooShort&) const = default;
};

// OPEN of a file this run has replayed already: its statements store their relations again.
struct ReplayedAgain {
  std::string file;
  bool operator==(const ReplayedAgain&) const = default;
};

}  // namespace notice

using Notice =
    std::variant<notice::CommandWordCase, notice::AlgebraWordCase, notice::NotAStatement,
                 notice::SemicolonAttached, notice::NoFinalSemicolon, notice::RelationNotStored,
                 notice::AttributeNotFound, notice::UnquotedOperand, notice::BlankInValue,
                 notice::UnknownOperator, notice::UnknownConnective, notice::TargetExists,
                 notice::TokensLeftOver, notice::AlgebraWordAsRelation, notice::NoDataChanged,
                 notice::InsertType, notice::ReplayStopped, notice::GluedTokens, notice::NotHere,
                 notice::ColumnMisspelt, notice::BlankInTuple, notice::Form,
                 notice::NotUnionCompatible, notice::RenameCount, notice::OrderingNotInteger,
                 notice::Saved, notice::ClosedInFile, notice::NameNeeded, notice::TxtAdded,
                 notice::ConditionTooShort, notice::TableStored, notice::NotAnInteger,
                 notice::DuplicatesKept, notice::Opened, notice::ReplayedAgain>;

// Where a session's notices wait until whoever runs its statements takes them.
class Notices {
 public:
  explicit Notices(bool enabled) : enabled_(enabled) {}
  bool enabled() const { return enabled_; }
  // Records make()'s notice (a notice::X, a Notice, or an optional one when there may be none)
  // unless disabled, an equal one is waiting already, or a screenful are (where a replay
  // stopped is always recorded). make() runs only when the notice would be recorded, so its
  // details may cost something to find.
  template <typename Make>
  void report(Make make);
  // The notices recorded since the last call, in order.
  std::vector<Notice> take();

 private:
  // A replay of a million mistaken lines explains a screenful of them, not a million.
  static constexpr std::size_t kMostWaiting = 20;
  void add(Notice notice);
  bool enabled_ = false;
  std::vector<Notice> waiting_;
};

template <typename Make>
void Notices::report(Make make) {
  using Made = std::invoke_result_t<Make>;
  constexpr bool always = std::is_same_v<Made, notice::ReplayStopped>;
  if (!enabled_ || (!always && waiting_.size() >= kMostWaiting)) return;
  if constexpr (std::is_same_v<Made, std::optional<Notice>>) {
    if (std::optional<Notice> made = make()) add(std::move(*made));
  } else {
    add(Notice(make()));
  }
}

// `name` is stored nowhere in `catalogue`.
notice::RelationNotStored notStored(std::string_view name, const Catalogue& catalogue);
// `relation`, whose columns are `columns`, has no column `name`.
notice::AttributeNotFound noColumn(std::string_view name, std::string_view relation,
                                   const std::vector<PlanColumn>& columns);

// `name` is no column of `relation`: a misspelt column when some are close to it, else the
// relation's columns (AttributeNotFound), or, for the right operand of a comparison, the
// operand that should have been quoted (UnquotedOperand).
Notice notAColumn(std::string_view name, std::string_view relation,
                  const std::vector<PlanColumn>& columns, bool rightOperand = false);

// What a word that other programs know (quit, .help, .tables ...) asks for; nothing for any
// other word.
std::optional<notice::Asked> askedElsewhere(std::string_view word);

// The token as it would be typed with a blank around each comma, parenthesis, comparison
// operator, connective and "<-" in it; a type's length, as in VARCHAR(20), and what stands
// between double quotes stay as they are, and so does a token of operator characters alone
// (<>, =>: operators mistyped). The token itself when nothing is glued in it.
std::string spacedOut(std::string_view token);

inline bool joinsNone(std::string_view, std::string_view) { return false; }

// The run of `tokens`, as typed and as it should be written, when one of them changes when
// spaced out, or belongs to the token before it: `joins(token, before)` (VARCHAR (20), which
// is VARCHAR(20)).
template <typename Tokens, typename Joins = decltype(&joinsNone)>
std::optional<Notice> glued(const Tokens& tokens, Joins joins = joinsNone) {
  notice::GluedTokens run;
  bool changed = false;
  std::string_view before;
  for (std::string_view token : tokens) {
    bool joined = joins(token, before);
    std::string apart = joined ? std::string(token) : spacedOut(token);
    changed = changed || joined || apart != token;
    run.typed.append(run.typed.empty() ? "" : " ").append(token);
    run.spaced.append(run.spaced.empty() || joined ? "" : " ").append(apart);
    before = token;
  }
  if (!changed) return std::nullopt;
  return run;
}

// The candidates most like `name`, at most three, closest first, then in the order given: those
// within a few typing mistakes of it, ignoring case, and those that begin with it.
std::vector<std::string> closestNames(std::string_view name,
                                      const std::vector<std::string_view>& candidates);

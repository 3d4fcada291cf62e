#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/condition.h"
#include "parser/tokenizer.h"
#include "table/relation.h"

// The tree of one expression: read first (parser/expression_reader.h), then evaluated
// (parser/expression_evaluator.h), which writes each node's value into it, then looked over for
// notices (parser/expression_notices.h). It says what the evaluator did rather than what was
// written: which way a chain of conditions grouped, which operand a refused union gave back,
// what a name that is not stored stood for, where a comparison filtered nothing. EXPLAIN, LATEX,
// SQL and COMPARE read it.

// One column of a node's value: its name and its type as displayed.
struct PlanColumn {
  std::string name;
  std::string type;
  bool operator==(const PlanColumn&) const = default;
};

enum class Connective { kNone, kAnd, kOr };

// The connective a token names; kNone for any other token.
Connective connectiveOf(std::string_view token);
std::string_view connectiveText(Connective connective);

// One level of a condition: a comparison, then maybe a connective and the rest of the chain
// (the node's only child). The level's value is the comparison's, or after "&&" the rest's on
// it, or after "||" the union of the comparison's with the rest's on the level's own input.
struct PlanComparison {
  // Why a level compares nothing and keeps its input whole.
  enum class Effect {
    kFilters,          // it compares
    kTooShort,         // fewer than three tokens were left; the level ends the chain
    kNoLeftColumn,     // `left` names no column
    kUnreadRight,      // `right` is neither a column nor a quoted value and stays unread
    kUnknownOperator,  // `op` is none of the six
  };
  Effect effect = Effect::kFilters;
  std::string left;
  std::string op;                        // as written
  std::optional<Comparison> comparison;  // what `op` names, when it names one
  std::string right;                     // as written, a literal with its quotes
  std::string after;                     // the token after a right operand read; empty at the end
  int leftColumn = -1;                   // the leftmost column of that name in the level's input
  int rightColumn = -1;                  // likewise, when the right operand is a column
  bool rightRead = false;                // a column or a quoted value
  std::string literal;                   // the literal's value, when it is one
  bool ordering = false;                 // < <= > >=: compared as integers
  std::optional<PlanColumn> notInteger;  // an ordered column that is no INTEGER, the left first
  Connective connective = Connective::kNone;  // kNone: the chain ends here
  std::size_t at = 0;                         // where the level begins in the condition's tokens

  // What evaluating it found.
  bool reached = false;      // the evaluation came to this level
  std::string input;         // the name of the relation it compared
  std::size_t compared = 0;  // tuples the comparison alone kept
  // The first of them, when the evaluation keeps a node's first tuples and a connective follows.
  std::optional<Relation> comparedTuples;
};

struct PlanNode {
  enum class Kind {
    kStored,      // a stored relation, `name`
    kStandIn,     // "( NAME" where NAME (`name`) is not stored: the lookup's stand-in `standIn`,
                  // the catalogue's first relation; empty when there is none (no columns)
    kNothing,     // the default result: no form takes the token `name`; its children are
                  // what was read before that token. An empty name: nothing was read, as the
                  // reading failed first
    kSelect,      // `text`: the condition as written; children: operand, first level
    kLevel,       // one level of a condition, `comparison`; children: the rest of the chain
    kProject,     // `names` as written, commas left out; children: operand
    kRename,      // `names`; children: operand
    kUnion,       // children: left, right; `refused`: the value is the left operand
    kDifference,  // likewise
    kProduct,     // children: left, right
  };
  // Why a node yields the default result.
  enum class Nothing {
    kNoForm,         // `name` begins no form
    kNoOperand,      // `name`, where an operand belongs, is neither stored nor "("
    kNoParenthesis,  // the algebra word `name` is not followed by "("
  };
  Kind kind = Kind::kNothing;
  Nothing nothing = Nothing::kNoForm;
  std::string name;
  std::string standIn;
  std::string text;
  std::vector<std::string> names;
  // select: the condition's tokens; project: the list's, commas included. Views into the
  // statement's line, read while the statement runs.
  TokenList list;
  PlanComparison comparison;
  // kStored and kStandIn: the value is a copy of the relation (a whole expression), not the
  // relation read where it stands (an operand).
  bool copied = false;

  // Where its tokens stood in the statement's: its first, and where tokens never read after
  // it are looked for (`unread` says how), with `read`, the text read before them, and
  // `lastOperand`, its right operand when that is a name.
  enum class Unread { kNone, kFrom, kAfterParenthesis };
  std::size_t at = 0;
  Unread unread = Unread::kNone;
  std::size_t unreadAt = 0;
  std::string read;
  std::string lastOperand;

  // What evaluating it yielded; `evaluated` is false until it has.
  bool evaluated = false;
  bool refused = false;
  std::string valueName;
  std::vector<PlanColumn> columns;
  std::size_t tuples = 0;
  double milliseconds = 0;
  // The first tuples of the value, when the evaluation keeps them.
  std::optional<Relation> firstTuples;

  std::vector<PlanNode> children;
};

// Why a level of a condition compares nothing and keeps every tuple, for EXPLAIN and the SQL
// comments alike; empty when it compares.
std::string keepsEveryTuple(const PlanNode& level);

// "a , b": `names` joined by `between`.
std::string joinedNames(const std::vector<std::string>& names, std::string_view between);
// The columns of `relation` as a node shows them.
std::vector<PlanColumn> planColumns(const Relation& relation);

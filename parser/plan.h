#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "table/relation.h"

// The operator tree of one evaluated expression, recorded while it is evaluated: each node is
// a form as the evaluator read it, with what it yielded. It says what the evaluator did rather
// than what was written: which way a chain of conditions grouped, which operand a refused union
// gave back, what a name that is not stored stood for, where a comparison filtered nothing.

// One column of a node's value: its name and its type as displayed.
struct PlanColumn {
  std::string name;
  std::string type;
  bool operator==(const PlanColumn&) const = default;
};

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
  std::string op;
  std::string right;         // as written, a literal with its quotes
  int leftColumn = -1;       // the leftmost column of that name in the level's input
  int rightColumn = -1;      // likewise, when the right operand is a column
  std::string literal;       // the literal's value, when it is one
  bool ordering = false;     // < <= > >=: compared as integers
  std::string connective;    // "&&", "||" or empty: the chain ends here
  std::size_t compared = 0;  // tuples the comparison alone kept
};

struct PlanNode {
  enum class Kind {
    kStored,      // a stored relation, `name`
    kStandIn,     // "( NAME" where NAME (`name`) is not stored: the lookup's stand-in `standIn`,
                  // the catalogue's first relation; empty when there is none (no columns)
    kNothing,     // the default result: no form takes the token `name` (empty at the end)
    kSelect,      // `text`: the condition as written; children: operand, first level
    kLevel,       // one level of a condition, `comparison`; children: the rest of the chain
    kProject,     // `names` as written, commas left out; children: operand
    kRename,      // `names`; children: operand
    kUnion,       // children: left, right; `refused`: the value is the left operand
    kDifference,  // likewise
    kProduct,     // children: left, right
  };
  Kind kind = Kind::kNothing;
  std::string name;
  std::string standIn;
  std::string text;
  std::vector<std::string> names;
  PlanComparison comparison;
  bool refused = false;

  // What the node yielded.
  std::string valueName;
  std::vector<PlanColumn> columns;
  std::size_t tuples = 0;
  double milliseconds = 0;
  // The first tuples of the value, when the recorder keeps them.
  std::optional<Relation> firstTuples;

  std::vector<PlanNode> children;
};

// Builds the trees of the expressions one statement evaluates, in order. The evaluators open a
// node where a form begins and close it with the form's value; a node opened inside another
// becomes its child. Nothing is recorded unless a recorder is given to the evaluation.
class PlanRecorder {
 public:
  // `keepTuples`: each node keeps up to that many of its value's first tuples.
  explicit PlanRecorder(std::size_t keepTuples = 0) : keepTuples_(keepTuples) {}

  PlanNode& open(PlanNode::Kind kind);
  // The node opened last and not yet closed. REQUIRES: one is open.
  PlanNode& current() { return *open_.back().node; }
  // Closes the node opened last with the value it yielded.
  void close(const Relation& value);
  // Closes it, and those opened inside it that a failure left open, without a value.
  void abandon(std::size_t depth);
  std::size_t depth() const { return open_.size(); }

  // The trees recorded so far, each a whole expression.
  const std::vector<PlanNode>& trees() const { return trees_; }
  std::vector<PlanNode> takeTrees();

 private:
  struct Open {
    PlanNode* node;
    std::chrono::steady_clock::time_point start;
  };
  std::size_t keepTuples_;
  std::vector<PlanNode> trees_;
  std::vector<Open> open_;
};

// Opens a node for the scope of one form and closes it with the form's value; a failure that
// leaves the scope closes it without one. Records nothing without a recorder.
class RecordedForm {
 public:
  RecordedForm(PlanRecorder* recorder, PlanNode::Kind kind);
  ~RecordedForm();
  RecordedForm(const RecordedForm&) = delete;
  RecordedForm& operator=(const RecordedForm&) = delete;

  // The open node. REQUIRES: a recorder was given.
  PlanNode& node() { return *node_; }
  bool recording() const { return node_ != nullptr; }
  // Closes the node with `value`.
  void done(const Relation& value);
  // Closes the node with `value` and passes the value on.
  Relation yields(Relation value) {
    done(value);
    return value;
  }

 private:
  PlanRecorder* recorder_;
  PlanNode* node_ = nullptr;
  std::size_t depth_ = 0;
};

// Records a stored relation read where it stands, as a leaf.
void recordStored(PlanRecorder* recorder, const Relation& relation);

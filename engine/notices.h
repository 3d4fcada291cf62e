#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "table/relation.h"

// What a statement did that its author may well not have meant: a name that is stored nowhere,
// a condition that stopped early, tokens that were never read. The statement's own messages
// stay as they are; a notice only records what was seen, and whoever runs the statements
// decides whether to explain it. Nothing is recorded unless enabled.
struct Notice {
  // Each cause with its details, in order.
  enum class Cause {
    kCommandWordCase,        // the word typed, the command word
    kAlgebraWordCase,        // the word typed, the algebra word
    kNotAStatement,          // the first token
    kSemicolonAttached,      // the last token, which ends in ";"
    kNoFinalSemicolon,       // the last token
    kRelationNotStored,      // the name, then the closest stored names, closest first
    kAttributeNotFound,      // the name, the relation, then the relation's columns
    kUnquotedOperand,        // the right operand
    kBlankInValue,           // the literal, the token after it
    kUnknownOperator,        // the operator
    kUnknownConnective,      // the token where a connective was looked for
    kTargetExists,           // the target name
    kTokensLeftOver,         // the expression read, the tokens after it (each joined by blanks)
    kAlgebraWordAsRelation,  // the algebra word looked up as a relation name
    kNoDataChanged,          // the statement's words: "UPDATE" or "DELETE FROM"
    kInsertType,             // the value as written, the column, its type
    kReplayStopped,          // the file, the number of the line it stopped at, the lines after
  };
  static constexpr std::size_t kCauseCount = static_cast<std::size_t>(Cause::kReplayStopped) + 1;

  Cause cause;
  std::vector<std::string> details;
  bool operator==(const Notice&) const = default;
};

class Notices {
 public:
  bool enabled() const { return enabled_; }
  // Enabled, and with room for a notice other than where a replay stopped.
  bool wantsMore() const { return enabled_ && waiting_.size() < kMostWaiting; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // Records the notice unless disabled, an equal one is waiting already or a screenful are
  // (where a replay stopped is always recorded).
  // Where the details cost something to find, test enabled() first.
  void report(Notice::Cause cause, std::vector<std::string> details);
  // The notices recorded since the last call, in order.
  std::vector<Notice> take();

 private:
  // A replay of a million mistaken lines explains a screenful of them, not a million.
  static constexpr std::size_t kMostWaiting = 20;
  bool enabled_ = false;
  std::vector<Notice> waiting_;
};

// The one channel of the run.
Notices& notices();

// The notices whose details take the catalogue to find; each does nothing unless enabled.
// `name` is stored nowhere in `catalogue`.
void noticeNotStored(std::string_view name, const Catalogue& catalogue);
// `relation` has no column `name`.
void noticeNoColumn(std::string_view name, const Relation& relation);
// The tokens of an expression that were never read: `read` is what was, and the unread ones
// begin `ahead` tokens on and end before the ";" or ")" that closes them. `at(k)` gives the
// token k places on and `count` how many there are from there.
template <typename TokenAt>
void noticeUnread(std::string read, std::size_t ahead, std::size_t count, TokenAt at) {
  if (!notices().enabled() || ahead >= count) return;
  std::string rest;
  int depth = 0;
  for (std::size_t k = ahead; k < count; ++k) {
    std::string_view token = at(k);
    if (token == ";" || (token == ")" && depth == 0)) break;
    depth += token == "(" ? 1 : token == ")" ? -1 : 0;
    rest.append(rest.empty() ? "" : " ").append(token);
  }
  if (!rest.empty())
    notices().report(Notice::Cause::kTokensLeftOver, {std::move(read), std::move(rest)});
}

// The candidates most like `name`, at most three, closest first, then in the order given: those
// within a few typing mistakes of it, ignoring case, and those that begin with it.
std::vector<std::string> closestNames(std::string_view name,
                                      const std::vector<std::string_view>& candidates);

#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "parser/plan.h"
#include "parser/session.h"

// What the translations of a save file (--sql, --latex) share.

// Calls `each(number, line)` for every line of file `path`, numbered from 1: 0 when the file
// was read to its end, else the error (an errno value) that stopped the reading.
int forEachLineOf(std::string_view path,
                  const std::function<void(std::size_t, std::string_view)>& each);

// Runs `line` as OPEN would run it, with the program's output muted.
Outcome runMuted(Session& session, std::string_view line);

// The trees of the expressions that the session evaluates while this lives, in order; the
// observer before it still hears each line read (a translation follows no OPEN and shows
// nothing, so that is all it would hear).
class EvaluatedTrees : public SessionObserver {
 public:
  explicit EvaluatedTrees(Session& session)
      : before_(session.observer()), observed_(session.observedBy(*this)) {}
  void lineRead(const TokenList& tokens) override { before_.lineRead(tokens); }
  void evaluated(const PlanNode& tree) override { trees_.push_back(tree); }

  const std::vector<PlanNode>& trees() const { return trees_; }
  void clear() { trees_.clear(); }

 private:
  SessionObserver& before_;
  ScopedValue<SessionObserver*> observed_;
  std::vector<PlanNode> trees_;
};

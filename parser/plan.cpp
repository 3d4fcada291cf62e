/*
 * Builds plan trees while an expression is evaluated. The recorder keeps a stack of open nodes:
 * open adds a node under the innermost one and close fills in its results and pops it.
 * RecordedForm ties that pair to a scope, so a node left by a failure is abandoned by the
 * destructor.
 */
#include "parser/plan.h"

#include <algorithm>
#include <cassert>
#include <utility>

PlanNode& PlanRecorder::open(PlanNode::Kind kind) {
  // New nodes go only to the innermost open node's children, so a vector holding an open node does
  // not grow, and the pointers in open_ stay valid.
  std::vector<PlanNode>& siblings = open_.empty() ? trees_ : open_.back().node->children;
  PlanNode& node = siblings.emplace_back();
  node.kind = kind;
  open_.push_back({&node, std::chrono::steady_clock::now()});
  return node;
}

void PlanRecorder::close(const Relation& value) {
  assert(!open_.empty());
  Open done = open_.back();
  open_.pop_back();
  PlanNode& node = *done.node;
  node.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - done.start)
          .count();
  node.valueName = value.tableName();
  node.tuples = value.tupleCount();
  node.columns.clear();
  for (const Attribute& column : value.attributes())
    node.columns.push_back({std::string(column.name()), column.displayedType()});
  if (keepTuples_ > 0) {
    TupleMask keep(value.tupleCount(), 0);
    std::fill_n(keep.begin(), std::min(keep.size(), keepTuples_), 1);
    node.firstTuples = value.keptTuples(keep, value.tableName());
  }
}

void PlanRecorder::abandon(std::size_t depth) {
  // The depth counts the node itself: abandon(2) with four nodes open leaves one.
  if (open_.size() >= depth) open_.resize(depth - 1);
}

std::vector<PlanNode> PlanRecorder::takeTrees() {
  open_.clear();
  return std::exchange(trees_, {});
}

RecordedForm::RecordedForm(PlanRecorder* recorder, PlanNode::Kind kind) : recorder_(recorder) {
  if (recorder_ == nullptr) return;
  node_ = &recorder_->open(kind);
  depth_ = recorder_->depth();
}

RecordedForm::~RecordedForm() {
  if (node_ != nullptr) recorder_->abandon(depth_);
}

void RecordedForm::done(const Relation& value) {
  if (node_ == nullptr) return;
  recorder_->close(value);
  // Clearing the pointer keeps the destructor from abandoning a node already closed.
  node_ = nullptr;
}

void recordStored(PlanRecorder* recorder, const Relation& relation) {
  RecordedForm form(recorder, PlanNode::Kind::kStored);
  if (!form.recording()) return;
  form.node().name = relation.tableName();
  form.done(relation);
}

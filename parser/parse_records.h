/*
 * Keeps the pieces of a statement as plain values that own their text, so they outlive the tokens
 * it was copied from. Nothing is checked on the way in, and a getter called before its setter
 * returns the initial value. A comparison is composed of the operand and operator records.
 */
#pragma once

#include <cstdint>
#include <string>

// Small records that statement handlers read their tokens into. Every text field starts as "~".

class PRelation {
 public:
  PRelation() = default;
  explicit PRelation(std::string name) : name_(std::move(name)) {}
  void setPRelation(std::string name) { name_ = std::move(name); }
  std::string getName() const { return name_; }

 private:
  std::string name_ = "~";
};

class PAttribute {
 public:
  void setPAttributeName(std::string name) { name_ = std::move(name); }
  void setPAttributeType(std::string type) { type_ = std::move(type); }
  // Nothing sets the flag back to false, so a column that is no key needs a fresh record.
  void setPAttributeKey() { key_ = true; }
  void setPAttributeSize(std::int32_t size) { size_ = size; }
  // A reference into the record, valid while it lives; PRelation's getter copies instead.
  const std::string& getPAttribute() const { return name_; }
  const std::string& getPAttributeType() const { return type_; }
  bool getPAttributeKey() const { return key_; }
  std::int32_t getPAttributeSize() const { return size_; }

 private:
  std::string name_ = "~";
  std::string type_ = "~";
  bool key_ = false;
  std::int32_t size_ = 0;
};

class POperand {
 public:
  void setPOperand(std::string operand) { operand_ = std::move(operand); }
  std::string getPOperand() const { return operand_; }

 private:
  std::string operand_ = "~";
};

class POp {
 public:
  void setPOp(std::string op) { op_ = std::move(op); }
  std::string getPOp() const { return op_; }

 private:
  std::string op_ = "~";
};

// One comparison of a WHERE clause.
class PComparison {
 public:
  const POperand& left() const { return left_; }
  const POp& op() const { return op_; }
  const POperand& right() const { return right_; }
  // Replaces all three parts at once, so nothing of an earlier comparison stays behind.
  void setPComparison(std::string left, std::string op, std::string right) {
    left_.setPOperand(std::move(left));
    op_.setPOp(std::move(op));
    right_.setPOperand(std::move(right));
  }

 private:
  POp op_;
  POperand left_;
  POperand right_;
};

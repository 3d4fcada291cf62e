#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/attribute.h"

using Tuple = std::vector<std::string>;
// One flag a tuple, in tuple order: 1 keeps the tuple.
using TupleMask = std::vector<std::uint8_t>;

inline constexpr std::string_view kSizesDoNotMatch = "Failure to insert: the sizes do not match.";
inline constexpr std::string_view kAttributeNotFound =
    "Failure to return: the requested attribute does not exist.";

// A named table: an ordered list of columns. Tuple i is value i of every column, left to right.
// Accessors return copies, except getAttributeByName and attribute(), which give the column
// in place. Failures print their message and leave the relation unchanged.
class Relation {
 public:
  explicit Relation(std::string tableName) : tableName_(std::move(tableName)) {}
  Relation(std::string tableName, std::vector<Attribute> attributes)
      : tableName_(std::move(tableName)), attributes_(std::move(attributes)) {}

  void insertAttributes(const std::vector<Attribute>& attributes);
  std::string getTableName() const { return tableName_; }
  const std::string& tableName() const { return tableName_; }
  void setTableName(std::string tableName) { tableName_ = std::move(tableName); }

  // REQUIRES: 0 <= index < getSize(). A copy of the column.
  Attribute operator[](std::int32_t index) const { return attributes_[index]; }
  // REQUIRES: 0 <= index < tupleCount().
  Tuple getTuple(std::int32_t index) const;
  std::vector<Attribute> getAttributes() const { return attributes_; }
  std::vector<std::string> getAttributeNames() const;
  // The leftmost column of that name, in place; when there is none, prints
  // "Failure to return: the requested attribute does not exist." and yields nullptr.
  Attribute* getAttributeByName(std::string_view name);
  const Attribute* findAttribute(std::string_view name) const;
  bool isAttribute(std::string_view name) const { return findAttribute(name) != nullptr; }
  void renameAttribute(std::string_view oldName, std::string newName);
  std::int32_t getSize() const { return static_cast<std::int32_t>(attributes_.size()); }

  void display() const;
  // Appends one tuple; one of the wrong length prints the sizes message and changes nothing.
  template <typename Values>
  void insertTuple(const Values& tuple);
  void insertTuple(std::initializer_list<std::string_view> tuple) {
    insertTuple<std::initializer_list<std::string_view>>(tuple);
  }
  void insertFromRelation(const Relation& other);
  void removeTuple(std::int32_t index);
  void removeFromTuple(std::int32_t column, std::int32_t index);

  // The value count of the first column; 0 without columns.
  std::size_t tupleCount() const { return attributes_.empty() ? 0 : attributes_[0].valueCount(); }
  const std::vector<Attribute>& attributes() const { return attributes_; }
  double storageBytes() const;
  const Attribute& attribute(std::size_t column) const { return attributes_[column]; }
  Attribute& attribute(std::size_t column) { return attributes_[column]; }
  // True when both relations have the same column names in the same order.
  bool sameAttributeNames(const Relation& other) const;
  // The tuples whose flag is set, in order, under `tableName`; copies only what it keeps.
  Relation keptTuples(const TupleMask& keep, std::string tableName) const;
  // Appends tuple `index` of `source`, which has this relation's column count.
  void appendTupleFrom(const Relation& source, std::size_t index);
  bool tuplesEqual(std::size_t index, const Relation& other, std::size_t otherIndex) const;

 private:
  static void sizesDoNotMatch();
  std::string tableName_;
  std::vector<Attribute> attributes_;
};

template <typename Values>
void Relation::insertTuple(const Values& tuple) {
  if (tuple.size() != attributes_.size()) return sizesDoNotMatch();
  // Room in every column before the first value goes in: a shortage of memory then leaves the
  // tuple out whole rather than in some columns only.
  auto next = tuple.begin();
  for (Attribute& room : attributes_) room.reserveMore(1, std::string_view(*next++).size());
  auto column = attributes_.begin();
  for (const auto& value : tuple) (column++)->addCell(value);
}

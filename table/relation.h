#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/output.h"
#include "table/attribute.h"

using Tuple = std::vector<std::string>;
// One flag a tuple, in tuple order: 1 keeps the tuple.
using TupleMask = std::vector<std::uint8_t>;

// A named table: an ordered list of columns. Tuple i is value i of every column, left to right.
// The get... accessors return copies, as the model asks; the operators read in place through
// tableName(), attributes(), attribute() and findAttribute(). Failures print their message and
// leave the relation unchanged.
class Relation {
 public:
  explicit Relation(std::string tableName) : tableName_(std::move(tableName)) {}
  Relation(std::string tableName, std::vector<Attribute> attributes)
      : tableName_(std::move(tableName)), attributes_(std::move(attributes)) {}

  // Copies.
  std::string getTableName() const { return tableName_; }
  std::vector<Attribute> getAttributes() const { return attributes_; }
  std::vector<std::string> getAttributeNames() const;
  // The column count.
  std::int32_t getSize() const { return static_cast<std::int32_t>(attributes_.size()); }

  void setTableName(std::string tableName) { tableName_ = std::move(tableName); }
  bool isAttribute(std::string_view name) const { return findAttribute(name) != nullptr; }
  // The display of the relation: its name, then each column as a block of its own.
  void display(Output& sink = out()) const;
  // Appends one tuple; one of the wrong length prints the sizes message and changes nothing.
  template <typename Values>
  void insertTuple(const Values& tuple);
  void insertTuple(std::initializer_list<std::string_view> tuple) {
    insertTuple<std::initializer_list<std::string_view>>(tuple);
  }
  // Room for one more tuple of these values, so that inserting it then allocates nothing; a
  // tuple of the wrong length needs none.
  template <typename Values>
  void makeRoomFor(const Values& tuple);
  // Removes tuple `index`; an index outside the tuples prints the out-of-bounds message.
  void removeTuple(std::int32_t index);

  // In place.
  const std::string& tableName() const { return tableName_; }
  const std::vector<Attribute>& attributes() const { return attributes_; }
  // REQUIRES: column < getSize().
  const Attribute& attribute(std::size_t column) const {
    assert(column < attributes_.size());
    return attributes_[column];
  }
  Attribute& attribute(std::size_t column) {
    assert(column < attributes_.size());
    return attributes_[column];
  }
  // The leftmost column of that name, or nullptr; prints nothing.
  const Attribute* findAttribute(std::string_view name) const;
  // The value count of the first column; 0 without columns.
  std::size_t tupleCount() const { return attributes_.empty() ? 0 : attributes_[0].valueCount(); }
  // What the values take in memory.
  double storageBytes() const;
  // True when both relations have the same column names in the same order.
  bool sameAttributeNames(const Relation& other) const;
  // The tuples whose flag is set, in order, under `tableName`; copies only what it keeps.
  Relation keptTuples(const TupleMask& keep, std::string tableName) const;
  // The first `count` tuples, or all when there are fewer, under the same name.
  Relation firstTuples(std::size_t count) const;
  bool tuplesEqual(std::size_t index, const Relation& other, std::size_t otherIndex) const;
  // Asks the processor to fetch what tuple `index` is held in, ahead of reading it.
  void prefetchTuple(std::size_t index) const {
    for (const Attribute& column : attributes_) column.prefetch(index);
  }

  // The model's interface beyond what the program uses; nothing in the program calls these.
  void insertAttributes(const std::vector<Attribute>& attributes);
  // REQUIRES: 0 <= index < getSize(). A copy of the column.
  Attribute operator[](std::int32_t index) const {
    assert(index >= 0 && index < getSize());
    return attributes_[index];
  }
  // REQUIRES: 0 <= index < tupleCount(). A copy of the tuple.
  Tuple getTuple(std::int32_t index) const;
  // The leftmost column of that name, in place; when there is none, prints
  // "Failure to return: the requested attribute does not exist." and yields nullptr.
  Attribute* getAttributeByName(std::string_view name);
  void renameAttribute(std::string_view oldName, std::string newName);
  // Appends every tuple of `other`, which must have the same column names in the same order;
  // otherwise prints the sizes or attributes message and changes nothing.
  void insertFromRelation(const Relation& other);
  // Removes value `index` of one column only; a column outside the relation prints the
  // out-of-bounds message. The columns then differ in length until the others lose one too.
  void removeFromTuple(std::int32_t column, std::int32_t index);

 private:
  static void sizesDoNotMatch();
  std::string tableName_;
  std::vector<Attribute> attributes_;
};

template <typename Values>
void Relation::makeRoomFor(const Values& tuple) {
  if (tuple.size() != attributes_.size()) return;
  auto next = tuple.begin();
  for (Attribute& room : attributes_) room.reserveMore(1, std::string_view(*next++).size());
}

// Appends tuples of one relation to another with as many columns, reading the values as the
// source holds them.
class TupleCopier {
 public:
  TupleCopier(Relation& into, const Relation& from);
  // REQUIRES: index < the source's tupleCount().
  void append(std::size_t index);

 private:
  Relation& into_;
  const Relation& from_;
  std::vector<Attribute::CodeMap> maps_;  // one a column
};

template <typename Values>
void Relation::insertTuple(const Values& tuple) {
  if (tuple.size() != attributes_.size()) return sizesDoNotMatch();
  // Room in every column before the first value goes in: a shortage of memory then leaves the
  // tuple out whole rather than in some columns only.
  makeRoomFor(tuple);
  auto column = attributes_.begin();
  for (const auto& value : tuple) (column++)->addCell(value);
}

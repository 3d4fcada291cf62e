/*
 * Carries out a table's operations column by column: a tuple exists only as the values at one
 * index across the columns, so whatever adds, removes or compares tuples loops over all the
 * columns. Bounds are judged by tupleCount(), which reads the first column alone, so the columns
 * must be equally long between calls. Rejected requests print a message to out() and return before
 * anything is changed. Selecting tuples goes through a mask of flags that each column applies for
 * itself.
 */
#include "table/relation.h"

#include <algorithm>
#include <cassert>

#include "base/messages.h"
#include "base/output.h"
#include "base/thread_pool.h"

void Relation::sizesDoNotMatch() { out() << messages::kSizesDoNotMatch; }

void Relation::insertAttributes(const std::vector<Attribute>& attributes) {
  attributes_.insert(attributes_.end(), attributes.begin(), attributes.end());
}

Tuple Relation::getTuple(std::int32_t index) const {
  assert(index >= 0 && static_cast<std::size_t>(index) < tupleCount());
  Tuple tuple;
  tuple.reserve(attributes_.size());
  // Builds owned strings from the cells' views, so the tuple does not depend on the relation
  // afterwards.
  for (const Attribute& column : attributes_) tuple.emplace_back(column.cell(index).view());
  return tuple;
}

std::vector<std::string> Relation::getAttributeNames() const {
  std::vector<std::string> names;
  names.reserve(attributes_.size());
  for (const Attribute& column : attributes_) names.emplace_back(column.name());
  return names;
}

const Attribute* Relation::findAttribute(std::string_view name) const {
  for (const Attribute& column : attributes_)
    if (column.name() == name) return &column;
  return nullptr;
}

Attribute* Relation::getAttributeByName(std::string_view name) {
  for (Attribute& column : attributes_)
    if (column.name() == name) return &column;
  out() << messages::kAttributeNotFound;
  return nullptr;
}

// An unknown name has its message printed by the lookup, and nothing is renamed.
void Relation::renameAttribute(std::string_view oldName, std::string newName) {
  if (Attribute* column = getAttributeByName(oldName)) column->setName(std::move(newName));
}

void Relation::display(Output& sink) const {
  sink << messages::kRelationRule << tableName_ << '\n';
  for (const Attribute& column : attributes_) column.display(sink);
  sink << messages::kRelationRule;
}

void Relation::insertFromRelation(const Relation& other) {
  // Tested before the names, since sameAttributeNames() is also false for differing counts and
  // would lead to the other message.
  if (other.attributes_.size() != attributes_.size()) return sizesDoNotMatch();
  if (!sameAttributeNames(other)) {
    out() << messages::kAttributesDoNotMatch;
    return;
  }
  // Fills one column completely before the next, so the new tuples are whole only once the last
  // column is done.
  for (std::size_t j = 0; j < attributes_.size(); ++j) {
    const Attribute& from = other.attributes_[j];
    for (std::size_t i = 0; i < from.valueCount(); ++i) attributes_[j].addCell(from.cell(i).view());
  }
}

static void indexOutOfBounds() { out() << messages::kIndexOutOfBounds; }

void Relation::removeTuple(std::int32_t index) {
  // Without columns tupleCount() is 0, so every index is refused.
  if (index < 0 || static_cast<std::size_t>(index) >= tupleCount()) return indexOutOfBounds();
  for (Attribute& column : attributes_) column.removeCell(index);
}

void Relation::removeFromTuple(std::int32_t column, std::int32_t index) {
  if (column < 0 || column >= getSize()) return indexOutOfBounds();
  attributes_[column].removeCell(index);
}

bool Relation::sameAttributeNames(const Relation& other) const {
  if (attributes_.size() != other.attributes_.size()) return false;
  for (std::size_t j = 0; j < attributes_.size(); ++j)
    if (attributes_[j].name() != other.attributes_[j].name()) return false;
  return true;
}

double Relation::storageBytes() const {
  double bytes = 0;
  for (const Attribute& column : attributes_) bytes += column.storageBytes();
  return bytes;
}

Relation Relation::firstTuples(std::size_t count) const {
  TupleMask keep(tupleCount(), 0);
  // With 3 tuples, a count of 2 gives the flags 1, 1, 0; a count of 5 is held to 3 and sets them
  // all.
  std::fill_n(keep.begin(), std::min(keep.size(), count), 1);
  return keptTuples(keep, tableName());
}

Relation Relation::keptTuples(const TupleMask& keep, std::string tableName) const {
  // Sized beforehand so that each part assigns only its own element and the order of the parts
  // does not matter.
  std::vector<Attribute> columns(attributes_.size());
  thread_pool::forEachPart(columns.size(), columns.size() * keep.size(),
                           [&](std::size_t j) { columns[j] = attributes_[j].keptValues(keep); });
  return Relation(std::move(tableName), std::move(columns));
}

// Keeps references, so both relations must outlive the copier; the maps, one a column, persist
// from one append to the next.
TupleCopier::TupleCopier(Relation& into, const Relation& from)
    : into_(into), from_(from), maps_(into.attributes().size()) {
  assert(from.attributes().size() == into.attributes().size());
}

void TupleCopier::append(std::size_t index) {
  for (std::size_t j = 0; j < maps_.size(); ++j)
    into_.attribute(j).appendFrom(from_.attribute(j), index, maps_[j]);
}

// Pairs columns by position and ignores their names; `other` needs at least as many columns as
// this relation.
bool Relation::tuplesEqual(std::size_t index, const Relation& other, std::size_t otherIndex) const {
  for (std::size_t j = 0; j < attributes_.size(); ++j)
    if (!attributes_[j].sameValue(index, other.attributes_[j], otherIndex)) return false;
  return true;
}

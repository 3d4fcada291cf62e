#include "engine/condition.h"

#include "table/output.h"

Relation equality(std::string_view attribute, std::string_view value, const Relation& relation) {
  TupleMask keep(relation.tupleCount(), 0);
  if (const Attribute* column = relation.findAttribute(attribute)) {
    for (std::size_t i = 0; i < column->valueCount() && i < keep.size(); ++i)
      keep[i] = column->cell(i) == value;
  } else {
    out() << kAttributeNotFound;
  }
  return relation.keptTuples(keep, "TEMP");
}

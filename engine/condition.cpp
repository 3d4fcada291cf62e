#include "engine/condition.h"

Relation equality(std::string_view attribute, std::string_view value, const Relation& relation) {
  Relation result = relation;
  result.setTableName("TEMP");
  std::vector<bool> keep(result.tupleCount(), false);
  if (const Attribute* column = result.getAttributeByName(attribute))
    for (std::size_t i = 0; i < column->valueCount() && i < keep.size(); ++i)
      keep[i] = column->cell(i) == value;
  result.keepTuples(keep);
  return result;
}

#pragma once

#include <string_view>

#include "table/relation.h"

// The tuples of `relation` whose value in `attribute` equals `value`, in order, named "TEMP".
// When the relation has no such column: the lookup's message and the columns with no tuples.
Relation equality(std::string_view attribute, std::string_view value, const Relation& relation);

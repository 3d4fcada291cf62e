#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parser/plan.h"
#include "parser/sql_names.h"
#include "table/relation.h"

// SQL that sqlite3 and PostgreSQL both run and that means what relsh means. Every value is
// TEXT, so that == compares text on INTEGER columns too and a value keeps its spelling; only
// the ordering comparisons read integers, as relsh reads them, with a conversion that no value
// makes fail. A relation's tuples are in order, so every table carries that order in a column
// of its own, "tuple order", numbered from 1; its other columns bear the relsh names where both
// engines take them (sql_names.h). Tables are named by `tables`; a name it lacks is read as a
// table of that name.

inline constexpr std::string_view kOrderColumn = "tuple order";

// One query whose rows are the value of the expression, in its order; what relsh did that
// SQL would not do of itself is said in comments before it. Ends with ";" and an end of line.
// An expression of many steps is run a step at a time, through temporary tables dropped after.
std::string sqlQuery(const PlanNode& root, const SqlTables& tables);
// The statement that stores the value as table `table` (an identifier).
std::string sqlCreateTableAs(std::string_view table, const PlanNode& root, const SqlTables& tables);
// The statement that appends the value's tuples to table `table`, which holds `before` tuples.
std::string sqlInsertSelect(std::string_view table, std::size_t before, const PlanNode& root,
                            const SqlTables& tables);

// The table `table` of a stored relation with its key, and tuple `index` of it as an INSERT.
std::string sqlCreateTable(const Relation& relation, std::string_view table, bool withKey);
std::string sqlInsertTuple(const Relation& relation, std::string_view table, std::size_t index);

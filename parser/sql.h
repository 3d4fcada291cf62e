#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parser/plan.h"
#include "table/relation.h"

// SQL that sqlite3 and PostgreSQL both run and that means what relsh means. Every value is
// TEXT, so that == compares text on INTEGER columns too and a value keeps its spelling; only
// the ordering comparisons read integers. A relation's tuples are in order, so every table
// carries that order in a column of its own, "tuple order", numbered from 1; its other columns
// bear the relsh names, a name repeated in a relation (as in a product) bearing its count too
// ("a 2"). relsh names hold no blank, so neither can meet a name of relsh's.

inline constexpr std::string_view kOrderColumn = "tuple order";

// A name as an SQL identifier, in double quotes.
std::string sqlIdentifier(std::string_view name);
// A value as an SQL string.
std::string sqlString(std::string_view value);
// The SQL names of a relation's columns, in order.
std::vector<std::string> sqlColumnNames(const std::vector<PlanColumn>& columns);

// One query whose rows are the value of the expression, in its order; what relsh did that
// SQL would not do of itself is said in comments before it. Ends with ";" and an end of line.
std::string sqlQuery(const PlanNode& root);
// The statement that stores the value as a table of that name.
std::string sqlCreateTableAs(std::string_view table, const PlanNode& root);
// The statement that appends the value's tuples to a table that holds `before` tuples.
std::string sqlInsertSelect(std::string_view table, std::size_t before, const PlanNode& root);

// The table of a stored relation with its key, and tuple `index` of it as an INSERT.
std::string sqlCreateTable(const Relation& relation, bool withKey);
std::string sqlInsertTuple(const Relation& relation, std::size_t index);

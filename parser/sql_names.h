#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "parser/plan.h"

// How relsh's names and values are written for sqlite3 and PostgreSQL alike. A name that both
// take, in double quotes, for itself and for nothing else stands as it is; any other gets a name
// of the script's own, and a comment says which relsh name it stands for. The script's own names
// all hold a blank, which no relsh name does: "tuple order", "step 3", "column 2", "relation ..."
// cannot meet one. Nothing of a name or a value goes into a comment but through commentSafe.

// A name as an SQL identifier, in double quotes.
std::string sqlIdentifier(std::string_view name);
// A value as an SQL string. NUL and carriage return, which end a line of one engine's reader or
// another's comment, are written as the character codes they are; PostgreSQL holds no NUL and
// reads that one as nothing.
std::string sqlString(std::string_view value);

// Whether both engines take `name` in double quotes for itself: at most 63 bytes (PostgreSQL
// cuts longer ones), well-formed UTF-8 without control characters, neither TRUE nor FALSE, nor
// a PostgreSQL system column, nor beginning with sqlite_ (in any case). Case twins aside.
bool takenAsWritten(std::string_view name);

// Text as a "--" comment shows it, which nothing in it can end: printable ASCII as it is but
// the backslash, doubled, and every other byte as \xHH.
std::string commentSafe(std::string_view text);

// The SQL names of a relation's columns, unquoted, in order: a column's own name when it is
// taken as written and no earlier column's name equals it case aside (sqlite3 ignores case);
// else "column N", N its place.
std::vector<std::string> sqlColumnNamesUnquoted(const std::vector<PlanColumn>& columns);
// The same names, quoted.
std::vector<std::string> sqlColumnNames(const std::vector<PlanColumn>& columns);
// The comments that map those SQL names back, one line each, "-- " included: of `owner` (a
// table's identifier, or words naming the value).
std::string sqlColumnComments(const std::vector<PlanColumn>& columns, std::string_view owner);

// The tables that hold relations: one a relsh name, the first of its name, as a relsh lookup
// finds it. A name that is not taken as written, or that a table holds already case aside, gets
// "relation HHHHHHHHHHHHHHHH", the digits of the name's own hash (and a count, should two meet).
class SqlTables {
 public:
  SqlTables() = default;
  // Every relation of the catalogue, in order.
  explicit SqlTables(const Catalogue& catalogue);

  // The table of relation `name`, quoted, given one when it has none.
  std::string add(std::string_view name);
  // The table of relation `name`, quoted; empty when it has none.
  std::optional<std::string> find(std::string_view name) const;
  // The comment line that maps the table back, "-- " included; empty when it bears the name.
  std::string comment(std::string_view name) const;
  void remove(std::string_view name);

 private:
  std::map<std::string, std::string, std::less<>> tables_;  // relsh name -> SQL name
  std::set<std::string> lowered_;                           // the SQL names, lower case
};

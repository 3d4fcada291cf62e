/*
 * Turns relsh names and values into text that can stand in SQL for sqlite3 and PostgreSQL. A name
 * that passes takenAsWritten and clashes with no other is kept; otherwise a column is named by its
 * position and a table by a hash of its relsh name, and a "--" comment ties the new name to the
 * old. SqlTables holds the choice in two places that add and remove change together: tables_, from
 * relsh name to unquoted SQL name, and lowered_, the lower-cased SQL names in use.
 */
#include "parser/sql_names.h"

#include <array>
#include <cstdint>

#include "base/ascii_case.h"
#include "base/text_width.h"

namespace {

// Doubles each quote inside the text, so that it cannot end the literal or identifier early: it's
// becomes 'it''s'.
std::string quotedBy(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  return out + quote;
}

std::string lowered(std::string_view name) {
  std::string text(name);
  for (char& c : text) c = ascii::lowered(c);
  return text;
}

// Names that one engine takes for something else: PostgreSQL's system columns, and the
// words sqlite3 reads as its truth values even in double quotes.
constexpr std::array<std::string_view, 8> kTakenOtherwise = {"xmin", "xmax",     "cmin", "cmax",
                                                             "ctid", "tableoid", "true", "false"};

bool isControl(char32_t point) { return point < 0x20 || (point >= 0x7f && point < 0xa0); }

bool wellFormedWithoutControls(std::string_view text) {
  while (!text.empty()) {
    Utf8Char c = decodeUtf8(text);
    if (!c.valid || isControl(c.point)) return false;
    text.remove_prefix(c.length);
  }
  return true;
}

std::string hexByte(unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  return {kDigits[byte >> 4], kDigits[byte & 0xf]};
}

// FNV-1a: a table's name from the relsh name alone, so that every statement that reads the
// relation finds the same table.
std::string hashDigits(std::string_view name) {
  std::uint64_t hash = 0xcbf29ce484222325;
  // Without the cast, a byte above 0x7f would be sign-extended where char is signed, and the name
  // would differ between platforms.
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  std::string digits;
  for (int shift = 56; shift >= 0; shift -= 8) digits += hexByte((hash >> shift) & 0xff);
  return digits;
}

std::string character(char32_t point) {
  std::string text;
  return text.append("CAST(\"char\"(").append(std::to_string(point)).append(") AS TEXT)");
}

}  // namespace

std::string sqlIdentifier(std::string_view name) { return quotedBy(name, '"'); }

// 'a' || CAST("char"(0) AS TEXT) || 'b': both engines call the function "char" so.
std::string sqlString(std::string_view value) {
  std::string text;
  std::size_t start = 0;
  // Runs one step past the last character, so that the piece after the last NUL or carriage return
  // is written too.
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] != '\0' && value[i] != '\r') continue;
    // The first piece is written even when empty, so the text opens with a literal for the next ||
    // to join: "" gives '', and a lone carriage return gives '' || CAST("char"(13) AS TEXT).
    if (i > start || text.empty()) {
      if (!text.empty()) text += " || ";
      text += quotedBy(value.substr(start, i - start), '\'');
    }
    if (i < value.size())
      text.append(" || ").append(character(static_cast<unsigned char>(value[i])));
    start = i + 1;
  }
  return text;
}

bool takenAsWritten(std::string_view name) {
  // PostgreSQL cuts identifiers to 63 bytes, so two longer names could become one; sqlite3
  // reserves the prefix sqlite_ for itself.
  if (name.empty() || name.size() > 63 ||
      ascii::startsIgnoringCase(name, std::string_view("sqlite_")))
    return false;
  for (std::string_view word : kTakenOtherwise)
    if (ascii::sameIgnoringCase(name, word)) return false;
  return wellFormedWithoutControls(name);
}

std::string commentSafe(std::string_view text) {
  std::string safe;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Doubling the backslash keeps a written \x0a apart from an escaped line end, which left raw
    // would end the "--" comment.
    if (c == '\\')
      safe += "\\\\";
    else if (byte >= 0x20 && byte < 0x7f)
      safe += c;
    else
      safe.append("\\x").append(hexByte(byte));
  }
  return safe;
}

std::vector<std::string> sqlColumnNamesUnquoted(const std::vector<PlanColumn>& columns) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string& name = columns[i].name;
    // The test comes first, so a name that is refused never enters seen. Columns a, A and an empty
    // name become a, column 2 and column 3.
    bool asWritten = takenAsWritten(name) && seen.insert(lowered(name)).second;
    names.push_back(asWritten ? name : "column " + std::to_string(i + 1));
  }
  return names;
}

std::vector<std::string> sqlColumnNames(const std::vector<PlanColumn>& columns) {
  std::vector<std::string> names = sqlColumnNamesUnquoted(columns);
  for (std::string& name : names) name = sqlIdentifier(name);
  return names;
}

std::string sqlColumnComments(const std::vector<PlanColumn>& columns, std::string_view owner) {
  std::vector<std::string> names = sqlColumnNamesUnquoted(columns);
  std::string text;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (names[i] != columns[i].name)
      text.append("-- ")
          .append(sqlIdentifier(names[i]))
          .append(" of ")
          .append(owner)
          .append(" is the column named ")
          .append(commentSafe(columns[i].name))
          .append("\n");
  return text;
}

SqlTables::SqlTables(const Catalogue& catalogue) {
  for (const Relation& relation : catalogue) add(relation.tableName());
}

// Adding a name again returns the table it already has.
std::string SqlTables::add(std::string_view name) {
  if (auto known = tables_.find(name); known != tables_.end()) return sqlIdentifier(known->second);
  std::string table(name);
  if (!takenAsWritten(name) || lowered_.count(lowered(name))) {
    std::string base = "relation " + hashDigits(name);
    table = base;
    // The base is lower case already, so it is looked up as it is; if taken, " 2", " 3" and so on
    // are tried.
    for (int count = 2; lowered_.count(table); ++count) table = base + " " + std::to_string(count);
  }
  lowered_.insert(lowered(table));
  tables_.emplace(name, table);
  return sqlIdentifier(table);
}

std::optional<std::string> SqlTables::find(std::string_view name) const {
  auto known = tables_.find(name);
  if (known == tables_.end()) return std::nullopt;
  return sqlIdentifier(known->second);
}

std::string SqlTables::comment(std::string_view name) const {
  auto known = tables_.find(name);
  if (known == tables_.end() || known->second == name) return {};
  return "-- " + sqlIdentifier(known->second) + " is the relation named " + commentSafe(name) +
         "\n";
}

void SqlTables::remove(std::string_view name) {
  auto known = tables_.find(name);
  if (known == tables_.end()) return;
  // Erased first, as known->second is gone once the entry in tables_ is.
  lowered_.erase(lowered(known->second));
  tables_.erase(known);
}

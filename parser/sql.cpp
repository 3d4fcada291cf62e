#include "parser/sql.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "base/ascii_case.h"
#include "engine/integer.h"

namespace {

std::string quotedBy(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  return out + quote;
}

// Inside a step every column is named by its position, c1, c2, ..., and the order is p.
std::string column(std::size_t i) {
  std::string name = "c";
  return name.append(std::to_string(i + 1));
}

std::string columnList(std::size_t count, std::string_view prefix = "") {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text.append(i ? ", " : "").append(prefix).append(column(i));
  return text;
}

// o.c1 = t.c1 AND ...: two tuples are equal when every value is.
std::string sameTuple(std::string_view a, std::string_view b, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text.append(i ? " AND " : "")
        .append(a)
        .append(".")
        .append(column(i))
        .append(" = ")
        .append(b)
        .append(".")
        .append(column(i));
  return text.empty() ? "1 = 1" : text;
}

// The WITH clause of one expression: a named step for each node that computes something.
class Steps {
 public:
  // The step (or table reading) that holds the value of `node`.
  std::string of(const PlanNode& node) {
    using Kind = PlanNode::Kind;
    std::size_t width = node.columns.size();
    switch (node.kind) {
      case Kind::kStored:
        return stored(node.name, node.columns);
      case Kind::kStandIn:
        note(node.name + " is not stored: " +
             (node.standIn.empty()
                  ? std::string("nothing stands in for it")
                  : "the first stored relation, " + node.standIn + ", stands in for it"));
        return node.standIn.empty() ? empty(0) : stored(node.standIn, node.columns);
      case Kind::kNothing:
        if (!node.name.empty() && node.name != ";")
          note("no form reads " + node.name + ": the value is empty, without columns");
        return empty(0);
      case Kind::kLevel:
        return empty(width);
      case Kind::kSelect: {
        std::string input = of(node.children[0]);
        return level(node.children[1], input, width);
      }
      case Kind::kProject:
        return projection(node);
      case Kind::kRename:
        return of(node.children[0]);
      case Kind::kUnion:
      case Kind::kDifference: {
        bool isUnion = node.kind == Kind::kUnion;
        if (node.refused) {
          note(std::string(isUnion ? "the union" : "the difference") +
               " is refused, as the column names differ: the value is the left operand");
          std::string left = of(node.children[0]);
          of(node.children[1]);  // evaluated all the same, for what it says
          return left;
        }
        std::string left = of(node.children[0]);
        std::string right = of(node.children[1]);
        return isUnion ? unite(left, right, width) : subtract(left, right, width);
      }
      case Kind::kProduct:
        return product(of(node.children[0]), node.children[0].columns.size(), of(node.children[1]),
                       node.children[1].columns.size());
    }
    return empty(width);
  }

  // The comments, then "WITH ...\n" or nothing.
  std::string preamble() const {
    std::string text;
    for (const std::string& n : notes_) text += "-- " + n + "\n";
    if (steps_.empty()) return text;
    text += "WITH ";
    for (std::size_t i = 0; i < steps_.size(); ++i)
      text += (i ? ",\n" : "") + steps_[i].first + " AS (\n  " + steps_[i].second + ")";
    return text + "\n";
  }

 private:
  std::string step(std::string body) {
    std::string name = sqlIdentifier("step " + std::to_string(steps_.size() + 1));
    steps_.emplace_back(name, std::move(body));
    return name;
  }

  void note(std::string text) {
    if (std::find(notes_.begin(), notes_.end(), text) == notes_.end())
      notes_.push_back(std::move(text));
  }

  std::string stored(const std::string& name, const std::vector<PlanColumn>& columns) {
    auto [at, added] = stored_.try_emplace(name);
    if (!added) return at->second;
    std::vector<std::string> names = sqlColumnNames(columns);
    std::string body = "SELECT " + sqlIdentifier(kOrderColumn) + " AS p";
    for (std::size_t i = 0; i < names.size(); ++i) body += ", " + names[i] + " AS " + column(i);
    return at->second = step(body + " FROM " + sqlIdentifier(name));
  }

  // No tuples, `width` columns.
  std::string empty(std::size_t width) {
    std::string body = "SELECT 1 AS p";
    for (std::size_t i = 0; i < width; ++i) body += ", CAST('' AS TEXT) AS " + column(i);
    return step(body + " WHERE 1 = 0");
  }

  std::string level(const PlanNode& node, const std::string& input, std::size_t width) {
    const PlanComparison& c = node.comparison;
    std::string kept = input;
    if (c.effect == PlanComparison::Effect::kFilters)
      kept = step("SELECT * FROM " + input + " WHERE " + test(c));
    else
      note(keepsEveryTuple(node));
    if (node.children.empty()) return kept;
    if (c.connective == Connective::kAnd) return level(node.children.front(), kept, width);
    return unite(kept, level(node.children.front(), input, width), width);
  }

  static std::string test(const PlanComparison& c) {
    std::string left = column(static_cast<std::size_t>(c.leftColumn));
    std::string right =
        c.rightColumn >= 0 ? column(static_cast<std::size_t>(c.rightColumn)) : sqlString(c.literal);
    if (!c.ordering) return left + " " + std::string(spellingOf(*c.comparison).sql) + " " + right;
    if (c.rightColumn >= 0) right = "CAST(" + right + " AS INTEGER)";
    // relsh reads the literal once, as the integer its leading digits make; only a relation
    // without tuples never reads it, and then the comparison holds for none.
    else if (std::optional<std::int32_t> number = toInteger(c.literal))
      right = std::to_string(*number);
    else
      return "1 = 0";
    return "CAST(" + left + " AS INTEGER) " + std::string(spellingOf(*c.comparison).sql) + " " +
           right;
  }

  std::string projection(const PlanNode& node) {
    const PlanNode& operand = node.children.front();
    std::string input = of(operand);
    std::vector<std::size_t> picked;
    for (const std::string& name : node.names)
      for (std::size_t i = 0; i < operand.columns.size(); ++i)
        if (operand.columns[i].name == name) picked.push_back(i);
    if (picked.empty()) return empty(0);
    std::string body = "SELECT p";
    for (std::size_t i = 0; i < picked.size(); ++i)
      body += ", " + column(picked[i]) + " AS " + column(i);
    return step(body + " FROM " + input);
  }

  // Every tuple of the first, duplicates too, then each tuple of the second that is in
  // neither the first nor earlier in the second.
  std::string unite(const std::string& first, const std::string& second, std::size_t width) {
    if (width == 0) return first;
    std::string listed = columnList(width);
    return step("SELECT ROW_NUMBER() OVER (ORDER BY part, p) AS p, " + listed + " FROM (\n" +
                "    SELECT 0 AS part, p, " + listed + " FROM " + first + "\n    UNION ALL\n" +
                "    SELECT 1, p, " + listed + " FROM (SELECT *, ROW_NUMBER() OVER (PARTITION BY " +
                listed + " ORDER BY p) AS n FROM " + second + ") AS t\n" +
                "    WHERE n = 1 AND NOT EXISTS (SELECT 1 FROM " + first + " AS o WHERE " +
                sameTuple("o", "t", width) + ")) AS u");
  }

  // The first's tuples, duplicates too, that are not in the second.
  std::string subtract(const std::string& first, const std::string& second, std::size_t width) {
    return step("SELECT * FROM " + first + " AS t WHERE NOT EXISTS (SELECT 1 FROM " + second +
                " AS o WHERE " + sameTuple("o", "t", width) + ")");
  }

  // The left operand's tuples major; both sides' columns, shared names twice.
  std::string product(const std::string& left, std::size_t leftWidth, const std::string& right,
                      std::size_t rightWidth) {
    std::string body = "SELECT ROW_NUMBER() OVER (ORDER BY l.p, r.p) AS p";
    for (std::size_t i = 0; i < leftWidth; ++i) body += ", l." + column(i) + " AS " + column(i);
    for (std::size_t i = 0; i < rightWidth; ++i)
      body += ", r." + column(i) + " AS " + column(leftWidth + i);
    return step(body + " FROM " + left + " AS l CROSS JOIN " + right + " AS r");
  }

  std::vector<std::pair<std::string, std::string>> steps_;
  std::map<std::string, std::string> stored_;
  std::vector<std::string> notes_;
};

// "SELECT <order>, c1 AS <name>, ... FROM <step>", the value's columns under `names`.
std::string selected(const PlanNode& root, std::string_view order,
                     const std::vector<std::string>& names, std::string& with) {
  Steps steps;
  std::string source = steps.of(root);
  with = steps.preamble();
  std::string text = "SELECT " + std::string(order);
  for (std::size_t i = 0; i < names.size(); ++i)
    text += std::string(i || !order.empty() ? ", " : "") + column(i) + " AS " + names[i];
  return text + " FROM " + source;
}

std::vector<std::string> relshNames(const std::vector<PlanColumn>& columns) {
  std::vector<std::string> names;
  for (const PlanColumn& c : columns) names.push_back(sqlIdentifier(c.name));
  return names;
}

}  // namespace

std::string sqlIdentifier(std::string_view name) { return quotedBy(name, '"'); }

std::string sqlString(std::string_view value) { return quotedBy(value, '\''); }

// A later column whose name equals an earlier one's, case aside (sqlite3 ignores case in
// names), is told apart by its count.
std::vector<std::string> sqlColumnNames(const std::vector<PlanColumn>& columns) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    std::size_t count = 1;
    for (std::size_t j = 0; j < i; ++j)
      count += ascii::sameIgnoringCase(std::string_view(columns[j].name),
                                       std::string_view(columns[i].name));
    names.push_back(sqlIdentifier(count == 1 ? columns[i].name
                                             : columns[i].name + " " + std::to_string(count)));
  }
  return names;
}

std::string sqlQuery(const PlanNode& root) {
  std::string with;
  if (root.columns.empty()) {
    std::string text = selected(root, "p", {}, with);
    return with + "-- the value has no columns, and so no tuples\n" + text + " WHERE 1 = 0;\n";
  }
  std::string text = selected(root, "", relshNames(root.columns), with);
  return with + text + " ORDER BY p;\n";
}

std::string sqlCreateTableAs(std::string_view table, const PlanNode& root) {
  std::string with;
  std::string order = "ROW_NUMBER() OVER (ORDER BY p) AS " + sqlIdentifier(kOrderColumn);
  std::string text = selected(root, order, sqlColumnNames(root.columns), with);
  return "CREATE TABLE " + sqlIdentifier(table) + " AS\n" + with + text + ";\n";
}

std::string sqlInsertSelect(std::string_view table, std::size_t before, const PlanNode& root) {
  std::string with;
  std::string order = std::to_string(before) + " + ROW_NUMBER() OVER (ORDER BY p)";
  std::string text = selected(root, order, sqlColumnNames(root.columns), with);
  return "INSERT INTO " + sqlIdentifier(table) + "\n" + with + text + ";\n";
}

std::string sqlCreateTable(const Relation& relation, bool withKey) {
  std::vector<PlanColumn> columns = planColumns(relation);
  std::vector<std::string> names = sqlColumnNames(columns);
  std::string text = "CREATE TABLE " + sqlIdentifier(relation.tableName()) + " (" +
                     sqlIdentifier(kOrderColumn) + " INTEGER NOT NULL";
  std::string key;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += ", " + names[i] + " TEXT NOT NULL /* " + columns[i].type + " */";
    if (relation.attribute(i).isKey()) key.append(key.empty() ? "" : ", ").append(names[i]);
  }
  if (!key.empty())
    text += withKey ? ", PRIMARY KEY (" + key + ")"
                    : " /* key (" + key + "): relsh holds tuples that repeat it */";
  return text + ");\n";
}

std::string sqlInsertTuple(const Relation& relation, std::size_t index) {
  std::string text = "INSERT INTO " + sqlIdentifier(relation.tableName()) + " VALUES (" +
                     std::to_string(index + 1);
  for (const Attribute& c : relation.attributes()) text += ", " + sqlString(c.cell(index).view());
  return text + ");\n";
}

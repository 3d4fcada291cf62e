#include "parser/sql.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "engine/integer.h"

namespace {

// Inside a step every column is named by its position, c1, c2, ..., and the order is "step
// order": the relsh names are given only to the value's columns, at the end.
constexpr std::string_view kStepOrder = "\"step order\"";

// Steps past this many run as temporary tables of their own: sqlite3 refuses an expression
// nested about 90 steps deep.
constexpr std::size_t kStepsInOneStatement = 32;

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
  // Without columns nothing tells two tuples apart, and an empty condition would not be valid SQL
  // after WHERE.
  return text.empty() ? "1 = 1" : text;
}

// The integer relsh reads in `value` (engine/integer.h): the digits after a sign, up to the
// first other character. A value relsh reads has at most ten digits past its leading zeros;
// any other converts too, to a number that does not matter, as PostgreSQL may convert a value
// of a tuple that relsh never compares.
std::string integerOf(const std::string& value) {
  std::string digits = "SUBSTR(LTRIM(LTRIM(" + value + ", '+-'), '0'), 1, 11)";
  std::string number = "CAST('0' || SUBSTR(" + digits + ", 1, LENGTH(" + digits +
                       ") - LENGTH(LTRIM(" + digits + ", '0123456789'))) AS BIGINT)";
  return "(CASE WHEN SUBSTR(" + value + ", 1, 1) = '-' THEN -1 ELSE 1 END * " + number + ")";
}

// A step's reading of an order column, and the value's.
std::string orderAs(std::string_view from) {
  std::string text(from);
  return text.append(" AS ").append(kStepOrder);
}

// Why a comparison keeps its input whole, in words of the script's own.
std::string_view whyAll(PlanComparison::Effect effect) {
  switch (effect) {
    case PlanComparison::Effect::kTooShort:
      return "a comparison too short to compare keeps every tuple";
    case PlanComparison::Effect::kNoLeftColumn:
      return "a comparison on a column that the operand lacks keeps every tuple";
    case PlanComparison::Effect::kUnreadRight:
      return "a comparison whose right side is neither a column nor a quoted value keeps every "
             "tuple";
    default:
      return "a comparison by none of the six operators keeps every tuple";
  }
}

std::string standInNote(const PlanNode& node) {
  return node.standIn.empty()
             ? "a name that is not stored, and nothing stands in for it: the value is empty"
             : "a name that is not stored: the first stored relation stands in for it";
}

// The steps of one expression: a named step for each node that computes something, run as the
// WITH clause of the statement, or, when there are many, as temporary tables before it.
class Steps {
 public:
  explicit Steps(const SqlTables& tables) : tables_(tables) {}

  // The step (or table reading) that holds the value of `node`.
  std::string of(const PlanNode& node) {
    using Kind = PlanNode::Kind;
    switch (node.kind) {
      case Kind::kStored:
        return stored(node.name, node.columns);
      case Kind::kStandIn:
        note(standInNote(node));
        return node.standIn.empty() ? empty(0) : stored(node.standIn, node.columns);
      case Kind::kNothing:
        if (!node.name.empty() && node.name != ";")
          note("a token that no form reads: the value is empty, without columns");
        return empty(0);
      case Kind::kLevel:
        return empty(node.columns.size());
      case Kind::kSelect: {
        std::string input = of(node.children[0]);
        return level(node.children[1], input, node.columns.size());
      }
      case Kind::kProject:
        return projection(node);
      case Kind::kRename:
        return of(node.children[0]);
      case Kind::kUnion:
      case Kind::kDifference:
        return combined(node);
      case Kind::kProduct:
        return product(of(node.children[0]), node.children[0].columns.size(), of(node.children[1]),
                       node.children[1].columns.size());
    }
    return empty(node.columns.size());
  }

  // What goes before the statement: the comments, and the temporary tables, if any.
  std::string before() const {
    std::string text = notes_;
    if (inOne()) return text;
    for (const auto& [name, body] : steps_)
      text += "CREATE TEMPORARY TABLE " + name + " AS\n  " + body + ";\n";
    return text;
  }

  // The WITH clause, "WITH ...\n", or nothing.
  std::string with() const {
    if (steps_.empty() || !inOne()) return {};
    std::string text = "WITH ";
    for (std::size_t i = 0; i < steps_.size(); ++i)
      text += (i ? ",\n" : "") + steps_[i].first + " AS (\n  " + steps_[i].second + ")";
    return text + "\n";
  }

  // What goes after the statement: the temporary tables dropped.
  std::string after() const {
    std::string text;
    if (inOne()) return text;
    for (const auto& step : steps_) text += "DROP TABLE " + step.first + ";\n";
    return text;
  }

 private:
  bool inOne() const { return steps_.size() <= kStepsInOneStatement; }

  // Appends a step and returns its quoted name, the first being "step 1". A body can only use
  // names returned earlier, so each step refers to steps above it in the WITH clause.
  std::string step(std::string body) {
    std::string name = sqlIdentifier("step " + std::to_string(steps_.size() + 1));
    steps_.emplace_back(name, std::move(body));
    return name;
  }

  void note(std::string_view text) {
    std::string line = "-- " + std::string(text) + "\n";
    if (notes_.find(line) == std::string::npos) notes_ += line;
  }

  std::string stored(const std::string& name, const std::vector<PlanColumn>& columns) {
    auto [at, added] = stored_.try_emplace(name);
    if (!added) return at->second;
    std::string mapping = tables_.comment(name);
    if (notes_.find(mapping) == std::string::npos) notes_ += mapping;
    std::vector<std::string> names = sqlColumnNames(columns);
    std::string body = "SELECT " + orderAs(sqlIdentifier(kOrderColumn));
    for (std::size_t i = 0; i < names.size(); ++i) body += ", " + names[i] + " AS " + column(i);
    std::string table = tables_.find(name).value_or(sqlIdentifier(name));
    return at->second = step(body + " FROM " + table);
  }

  // No tuples, `width` columns.
  std::string empty(std::size_t width) {
    std::string body = "SELECT " + orderAs("1");
    for (std::size_t i = 0; i < width; ++i) body += ", CAST('' AS TEXT) AS " + column(i);
    return step(body + " WHERE 1 = 0");
  }

  std::string level(const PlanNode& node, const std::string& input, std::size_t width) {
    const PlanComparison& c = node.comparison;
    std::string kept = input;
    if (c.effect == PlanComparison::Effect::kFilters)
      kept = step("SELECT * FROM " + input + " WHERE " + test(c));
    else
      note(whyAll(c.effect));
    if (node.children.empty()) return kept;
    if (c.connective == Connective::kAnd) return level(node.children.front(), kept, width);
    return unite(kept, level(node.children.front(), input, width), width);
  }

  static std::string test(const PlanComparison& c) {
    std::string left = column(static_cast<std::size_t>(c.leftColumn));
    std::string right =
        c.rightColumn >= 0 ? column(static_cast<std::size_t>(c.rightColumn)) : sqlString(c.literal);
    std::string op(spellingOf(*c.comparison).sql);
    if (!c.ordering) return left + " " + op + " " + right;
    if (c.rightColumn >= 0) right = integerOf(right);
    // relsh reads the literal once, as the integer its leading digits make; only a relation
    // without tuples never reads it, and then the comparison holds for none.
    else if (std::optional<std::int32_t> number = toInteger(c.literal))
      right = std::to_string(*number);
    else
      return "1 = 0";
    return integerOf(left) + " " + op + " " + right;
  }

  std::string projection(const PlanNode& node) {
    const PlanNode& operand = node.children.front();
    std::string input = of(operand);
    std::vector<std::size_t> picked;
    for (const std::string& name : node.names)
      for (std::size_t i = 0; i < operand.columns.size(); ++i)
        if (operand.columns[i].name == name) picked.push_back(i);
    if (picked.empty()) return empty(0);
    std::string body = "SELECT " + std::string(kStepOrder);
    for (std::size_t i = 0; i < picked.size(); ++i)
      body += ", " + column(picked[i]) + " AS " + column(i);
    return step(body + " FROM " + input);
  }

  std::string combined(const PlanNode& node) {
    bool isUnion = node.kind == PlanNode::Kind::kUnion;
    std::string left = of(node.children[0]);
    std::string right = of(node.children[1]);  // evaluated even when refused, for what it says
    if (node.refused) {
      note(std::string(isUnion ? "a union" : "a difference") +
           " is refused, as the column names differ: the value is the left operand");
      return left;
    }
    std::size_t width = node.columns.size();
    return isUnion ? unite(left, right, width) : subtract(left, right, width);
  }

  // Every tuple of the first, duplicates too, then each tuple of the second that is in
  // neither the first nor earlier in the second.
  std::string unite(const std::string& first, const std::string& second, std::size_t width) {
    if (width == 0) return first;
    std::string listed = columnList(width);
    std::string order(kStepOrder);
    return step("SELECT ROW_NUMBER() OVER (ORDER BY part, " + orderAs(order + ")") + ", " + listed +
                " FROM (\n    SELECT 0 AS part, " + order + ", " + listed + " FROM " + first +
                "\n    UNION ALL\n    SELECT 1, " + order + ", " + listed +
                " FROM (SELECT *, ROW_NUMBER() OVER (PARTITION BY " + listed + " ORDER BY " +
                order + ") AS n FROM " + second +
                ") AS t\n    WHERE n = 1 AND NOT EXISTS (SELECT 1 FROM " + first + " AS o WHERE " +
                sameTuple("o", "t", width) + ")) AS u");
  }

  // The first's tuples, duplicates too, that are not in the second.
  std::string subtract(const std::string& first, const std::string& second, std::size_t width) {
    // Tuples keep the p they had in the first operand. Gaps do no harm, since p is used only for
    // sorting.
    return step("SELECT * FROM " + first + " AS t WHERE NOT EXISTS (SELECT 1 FROM " + second +
                " AS o WHERE " + sameTuple("o", "t", width) + ")");
  }

  // The left operand's tuples major; both sides' columns, shared names twice.
  std::string product(const std::string& left, std::size_t leftWidth, const std::string& right,
                      std::size_t rightWidth) {
    std::string order(kStepOrder);
    std::string body =
        "SELECT ROW_NUMBER() OVER (ORDER BY l." + order + ", r." + order + ") AS " + order;
    for (std::size_t i = 0; i < leftWidth; ++i) body += ", l." + column(i) + " AS " + column(i);
    for (std::size_t i = 0; i < rightWidth; ++i)
      body += ", r." + column(i) + " AS " + column(leftWidth + i);
    return step(body + " FROM " + left + " AS l CROSS JOIN " + right + " AS r");
  }

  const SqlTables& tables_;
  std::vector<std::pair<std::string, std::string>> steps_;
  std::map<std::string, std::string> stored_;
  std::string notes_;
};

// The statement `head` makes of "SELECT <order>, c1 AS <name>, ... FROM <step><tail>;": the
// value's columns under their SQL names, with what comes before and after it.
std::string statement(const PlanNode& root, const SqlTables& tables, std::string_view head,
                      std::string_view order, std::string_view tail) {
  Steps steps(tables);
  std::string source = steps.of(root);
  std::vector<std::string> names = sqlColumnNames(root.columns);
  std::string text = "SELECT " + std::string(order);
  for (std::size_t i = 0; i < names.size(); ++i)
    text += std::string(i || !order.empty() ? ", " : "") + column(i) + " AS " + names[i];
  return steps.before() + std::string(head) + steps.with() + text + " FROM " + source +
         std::string(tail) + ";\n" + steps.after();
}

}  // namespace

std::string sqlQuery(const PlanNode& root, const SqlTables& tables) {
  if (root.columns.empty())
    return statement(root, tables, "-- the value has no columns, and so no tuples\n", kStepOrder,
                     " WHERE 1 = 0");
  return statement(root, tables, sqlColumnComments(root.columns, "the value"), "",
                   std::string(" ORDER BY ") + std::string(kStepOrder));
}

std::string sqlCreateTableAs(std::string_view table, const PlanNode& root,
                             const SqlTables& tables) {
  std::string order = "ROW_NUMBER() OVER (ORDER BY " + std::string(kStepOrder) + ") AS " +
                      sqlIdentifier(kOrderColumn);
  return statement(
      root, tables,
      sqlColumnComments(root.columns, table) + "CREATE TABLE " + std::string(table) + " AS\n",
      order, "");
}

std::string sqlInsertSelect(std::string_view table, std::size_t before, const PlanNode& root,
                            const SqlTables& tables) {
  std::string order =
      std::to_string(before) + " + ROW_NUMBER() OVER (ORDER BY " + std::string(kStepOrder) + ")";
  return statement(root, tables, "INSERT INTO " + std::string(table) + "\n", order, "");
}

namespace {

// A type's name in a comment when nothing in it can end one: letters, digits and parentheses.
std::string typeComment(std::string_view type) {
  bool plain = !type.empty() && std::all_of(type.begin(), type.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '(' ||
           c == ')';
  });
  return plain ? " /* " + std::string(type) + " */" : "";
}

// "PRIMARY KEY (...)", or, when relsh's tuples repeat the key, a comment naming its columns by
// their places.
std::string keyClause(const Relation& relation, const std::vector<std::string>& names,
                      bool withKey) {
  std::string key;
  std::string places;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!relation.attribute(i).isKey()) continue;
    key.append(key.empty() ? "" : ", ").append(names[i]);
    places.append(places.empty() ? "" : ", ").append(std::to_string(i + 1));
  }
  if (key.empty()) return key;
  return withKey ? ", PRIMARY KEY (" + key + ")"
                 : " /* no key: relsh holds tuples that repeat it, the columns in places " +
                       places + " */";
}

}  // namespace

std::string sqlCreateTable(const Relation& relation, std::string_view table, bool withKey) {
  std::vector<PlanColumn> columns = planColumns(relation);
  std::vector<std::string> names = sqlColumnNames(columns);
  std::string text = sqlColumnComments(columns, table) + "CREATE TABLE " + std::string(table) +
                     " (" + sqlIdentifier(kOrderColumn) + " INTEGER NOT NULL";
  for (std::size_t i = 0; i < names.size(); ++i)
    text += ", " + names[i] + " TEXT NOT NULL" + typeComment(columns[i].type);
  return text + keyClause(relation, names, withKey) + ");\n";
}

std::string sqlInsertTuple(const Relation& relation, std::string_view table, std::size_t index) {
  std::string text = "INSERT INTO " + std::string(table) + " VALUES (" + std::to_string(index + 1);
  for (const Attribute& c : relation.attributes()) text += ", " + sqlString(c.cell(index).view());
  return text + ");\n";
}

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/char_class.h"
#include "base/failure.h"
#include "base/messages.h"
#include "engine/integer.h"
#include "parser/commands.h"
#include "parser/notices.h"
#include "parser/parse_records.h"
#include "parser/token_reader.h"

namespace {

// column-type -> "INTEGER" | TYPE-NAME "(" LENGTH ...
void readType(std::string_view token, PAttribute& declaration) {
  if (token == kIntegerType) {
    declaration.setPAttributeType(std::string(kIntegerType));
    return;
  }
  std::size_t open = token.find('(');
  std::optional<std::int32_t> length;
  if (open != std::string_view::npos) length = toInteger(token.substr(open + 1));
  if (!length) throw StatementRejected(messages::badColumnType(token));
  declaration.setPAttributeType(std::string(token.substr(0, open)));
  declaration.setPAttributeSize(*length);
}

// columns -> { [","] NAME column-type } ")"
std::vector<PAttribute> readColumns(TokenReader& tokens) {
  // Room for the usual few columns at once, so that reading them moves no record.
  constexpr std::size_t kUsualColumns = 8;
  std::vector<PAttribute> declarations;
  declarations.reserve(kUsualColumns);
  while (tokens.peek() != ")") {
    tokens.accept(",");
    PAttribute& declaration = declarations.emplace_back();
    declaration.setPAttributeName(std::string(tokens.read()));
    readType(tokens.read(), declaration);
  }
  tokens.read();
  return declarations;
}

// keys -> "PRIMARY" "KEY" "(" { [","] NAME } ")"; the "(" itself is read as the first name.
// Each name marks every column that bears it, found through an index of the names.
void readPrimaryKey(TokenReader& tokens, std::vector<PAttribute>& declarations) {
  if (!tokens.nextIs("PRIMARY") || !tokens.nextIs("KEY", 1)) return;
  tokens.read();
  tokens.read();
  if (!tokens.nextIs("(")) return;
  std::unordered_multimap<std::string_view, PAttribute*> byName;
  byName.reserve(declarations.size());
  for (PAttribute& declaration : declarations)
    byName.emplace(declaration.getPAttribute(), &declaration);
  while (tokens.peek() != ")") {
    tokens.accept(",");
    auto [first, last] = byName.equal_range(tokens.read());
    for (auto named = first; named != last; ++named) named->second->setPAttributeKey();
  }
}

// "(20)": a type's length written apart from its name.
bool isLengthApart(std::string_view token, std::string_view before) {
  return token.size() > 2 && token.front() == '(' && token.back() == ')' && !before.empty() &&
         chars::isLetter(before.back()) &&
         std::all_of(token.begin() + 1, token.end() - 1, chars::isDigit);
}

}  // namespace

// create -> "TABLE" NAME "(" columns [ keys ] ";"
TokenList createCMD(TokenList tokens, Session& session) {
  DBEngine& engine = session.engine();
  TokenReader reader(tokens);
  if (!reader.accept("TABLE")) throw StatementRejected(messages::syntaxError(1));
  std::string_view name = reader.read();
  engine.relations().prefetch(name);
  // (Id INTEGER, Name VARCHAR (20)): each column, comma and parenthesis a token, a type one.
  session.notices().report([&] { return glued(reader.rest(), isLengthApart); });
  if (reader.peek() != "(") throw StatementRejected(messages::syntaxError(2));
  reader.read();
  std::vector<PAttribute> declarations = readColumns(reader);
  readPrimaryKey(reader, declarations);

  std::vector<Attribute> columns;
  columns.reserve(declarations.size());
  for (const PAttribute& d : declarations)
    columns.emplace_back(d.getPAttribute(), d.getPAttributeType(), d.getPAttributeKey(),
                         d.getPAttributeSize());
  bool stored = engine.isRelation(name);
  engine.createTable(std::string(name), std::move(columns));
  if (stored) session.notices().report([&] { return notice::TableStored{std::string(name)}; });
  return reader.rest();
}

#include <string>
#include <utility>

#include "parser/commands.h"
#include "parser/expression.h"
#include "parser/notices.h"
#include "parser/parse_records.h"
#include "parser/token_reader.h"

// query -> NAME "<-" expression ";"
TokenList query(TokenList tokens, Session& session) {
  DBEngine& engine = session.engine();
  PRelation target{std::string(tokens[0])};
  bool targetExists = engine.isRelation(target.getName());
  // Made by the statement kept last, the older one is taken back as easily as this one.
  bool olderJustMade = targetExists && engine.madeByLatestKept(target.getName());
  TokenReader reader(tokens, 2);
  Relation value = expression(reader, session);
  value.setTableName(target.getName());
  engine.createTable(std::move(value));
  if (targetExists)
    session.notices().report([&] { return notice::TargetExists{target.getName(), olderJustMade}; });
  return reader.rest();
}

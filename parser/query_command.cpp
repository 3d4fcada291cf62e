#include <algorithm>
#include <string>
#include <utility>

#include "parser/commands.h"
#include "parser/expression.h"
#include "parser/mistakes.h"
#include "parser/notices.h"
#include "parser/parse_records.h"
#include "parser/token_reader.h"

namespace {

// The first result of the session that holds a tuple twice, of an expression with a project or
// a union, the operators that keep them; not after a mistake, whose result may hold anything.
void noticeDuplicates(const TokenList& tokens, const Relation& value, Session& session) {
  if (session.duplicatesNoticed || !session.notices().enabled() ||
      std::none_of(tokens.begin(), tokens.end(),
                   [](std::string_view t) { return t == "project" || t == "+"; }))
    return;
  std::size_t distinct = distinctTuples(value);
  if (distinct == value.tupleCount() || mistakeWaiting(session.notices())) return;
  session.duplicatesNoticed = true;
  session.notices().report([&] {
    return notice::DuplicatesKept{value.tableName(), value.tupleCount(), distinct};
  });
}

}  // namespace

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
  noticeDuplicates(tokens, value, session);
  engine.createTable(std::move(value));
  if (targetExists)
    session.notices().report([&] {
      return notice::TargetExists{target.getName(), olderJustMade, session.replays().depth() > 0};
    });
  return reader.rest();
}

#include "app/help.h"

#include "table/failure.h"
#include "table/messages.h"
#include "table/output.h"

void helpStatement(TokenList tokens, Session& session) {
  if (tokens.size() != 1) throw StatementRejected(std::string(messages::kNotACommand));
  printHelp(session.engine());
}

void printHelp(const DBEngine& engine) {
  Output& o = out();
  o << messages::kHelpForms
    << (engine.relations().empty() ? messages::kHelpNoRelations : messages::kHelpRelations);
  for (const Relation& relation : engine.relations()) {
    o << messages::helpRelation(relation.tableName(), relation.tupleCount());
    bool first = true;
    for (const Attribute& column : relation.attributes()) {
      o << messages::helpColumn(first, column.name(), column.displayedType(), column.isKey());
      first = false;
    }
    o << '\n';
  }
}

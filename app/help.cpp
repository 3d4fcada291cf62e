#include "app/help.h"

#include "table/messages.h"
#include "table/output.h"

bool isHelp(const TokenList& tokens) {
  return tokens.size() == 2 && tokens[0] == "HELP" && tokens[1] == ";";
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

#include "app/help.h"

#include "app/terminal_texts.h"
#include "table/output.h"

bool isHelp(const TokenList& tokens) {
  return tokens.size() == 2 && tokens[0] == "HELP" && tokens[1] == ";";
}

void printHelp(const DBEngine& engine) {
  Output& o = out();
  o << kHelpForms << (engine.relations().empty() ? kHelpNoRelations : kHelpRelations);
  for (const Relation& relation : engine.relations()) {
    std::size_t tuples = relation.tupleCount();
    o << "  " << relation.tableName() << ", " << tuples << (tuples == 1 ? " tuple" : " tuples");
    char separator = ':';
    for (const Attribute& column : relation.attributes()) {
      o << separator << ' ' << column.name() << ' ' << column.displayedType();
      if (column.isKey()) o << " key";
      separator = ',';
    }
    o << '\n';
  }
}

#include "app/help.h"

#include "app/terminal_display.h"
#include "app/terminal_messages.h"
#include "app/wrapped_text.h"
#include "table/failure.h"
#include "table/messages.h"
#include "table/output.h"

void helpStatement(TokenList tokens, Session& session) {
  if (tokens.size() != 1) throw StatementRejected(std::string(messages::kNotACommand));
  out() << wrapped(helpText(session.engine()), windowColumns());
}

std::string helpText(const DBEngine& engine) {
  std::string text(terminal_messages::kHelpForms);
  text += engine.relations().empty() ? terminal_messages::kHelpNoRelations
                                     : terminal_messages::kHelpRelations;
  for (const Relation& relation : engine.relations()) {
    text += terminal_messages::helpRelation(relation.tableName(), relation.tupleCount());
    bool first = true;
    for (const Attribute& column : relation.attributes()) {
      text += terminal_messages::helpColumn(first, column.name(), column.displayedType(),
                                            column.isKey());
      first = false;
    }
    text += '\n';
  }
  return text;
}

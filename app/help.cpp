/*
 * Answers HELP: on its own it prints all the forms and then the stored relations, wrapped to the
 * window; with one word it prints the form lines that hold it. helpStatement chooses by the number
 * of tokens, and helpText builds the full screen from the engine's relations at that moment.
 */
#include "app/help.h"

#include <algorithm>

#include "app/terminal_display.h"
#include "app/terminal_messages.h"
#include "app/wrapped_text.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/output.h"

namespace {

// HELP SHOW ;: the lines of the forms that hold the word as a token of theirs.
void printFormsOf(std::string_view word) {
  std::string_view forms = terminal_messages::kHelpForms;
  bool found = false;
  for (std::size_t begin = 0; begin < forms.size();) {
    // Each line keeps its line feed; kHelpForms must end in one, or this wraps to 0 and the loop
    // starts over.
    std::size_t end = forms.find('\n', begin) + 1;
    std::string_view line = forms.substr(begin, end - begin);
    TokenList tokens = tokenize(line);
    // The first line is passed over even if it holds the word.
    if (begin > 0 && std::find(tokens.begin(), tokens.end(), word) != tokens.end()) {
      out() << line;
      found = true;
    }
    begin = end;
  }
  if (!found) throw StatementRejected(terminal_messages::helpUnknownWord(word));
}

}  // namespace

void helpStatement(TokenList tokens, Session& session) {
  // `tokens` starts after HELP and counts the final ";", so two means one word.
  if (tokens.size() == 2) return printFormsOf(tokens.front());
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

#include "app/undo_statement.h"

#include <optional>
#include <string>

#include "app/terminal_messages.h"
#include "base/failure.h"
#include "base/output.h"

void undoStatement(TokenList tokens, Session& session) {
  if (tokens.size() != 1) throw StatementRejected(std::string(terminal_messages::kUndoForm));
  DBEngine& engine = session.engine();
  if (std::optional<std::string> line = engine.undoKept()) {
    out() << terminal_messages::takenBack(*line);
    if (engine.history().trimmed())
      out() << terminal_messages::reachesBack(engine.history().size());
    return;
  }
  out() << (engine.history().trimmed() ? terminal_messages::kNothingOlder
                                       : terminal_messages::kNothingToTakeBack);
}

#include "app/undo_statement.h"

#include <optional>
#include <string>

#include "app/terminal_messages.h"
#include "base/failure.h"
#include "base/output.h"

void undoStatement(TokenList tokens, Session& session) {
  if (tokens.size() != 1) throw StatementRejected(std::string(terminal_messages::kUndoForm));
  // A replay is one statement whose changes are noted as it runs, to be taken back whole if it
  // is cancelled; taking back an earlier statement from inside it would change what those
  // notes name, and no cancellation could restore it.
  if (session.atTerminal() && session.replays().depth() > 0)
    throw StatementRejected(std::string(terminal_messages::kUndoInReplay));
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

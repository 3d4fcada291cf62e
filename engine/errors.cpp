/*
 * Prints a fatal message, then throws StatementAbandoned or flushes the output and exits with
 * status 1, as the mode last set decides.
 */
#include "engine/errors.h"

#include <cstdlib>

#include "table/output.h"

namespace {
FatalErrorMode fatalErrorMode = FatalErrorMode::kEndProgram;
}

void setFatalErrorMode(FatalErrorMode mode) { fatalErrorMode = mode; }

void fatalError(std::string_view message) {
  out() << message;
  if (fatalErrorMode == FatalErrorMode::kAbandonStatement) throw StatementAbandoned{};
  endProgram(1);
}

void endProgram(int status) {
  out().flush();
  std::exit(status);
}

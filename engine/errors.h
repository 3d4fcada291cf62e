#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A statement refused before it changed anything. Raised where the fault is found and caught
// once, by the statement dispatch, which prints the message and an end of line.
class StatementRejected : public std::runtime_error {
 public:
  explicit StatementRejected(const std::string& message) : std::runtime_error(message) {}
};

// Raised in place of ending the program when fatal errors only abandon the statement.
struct StatementAbandoned {};

enum class FatalErrorMode {
  kEndProgram,        // flush and exit with status 1
  kAbandonStatement,  // throw StatementAbandoned to the prompt loop
};
void setFatalErrorMode(FatalErrorMode mode);

// Flushes the output and ends the program with the status.
[[noreturn]] void endProgram(int status);

// The one way out for the errors that end the program: prints the message exactly as given.
[[noreturn]] void fatalError(std::string_view message);

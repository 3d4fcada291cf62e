#pragma once

#include <string>
#include <utility>

// How a statement fails. Each is thrown where the fault is found and carries the exact text to
// print (table/messages.h), which may hold any byte, NUL included.
//
// StatementRejected: the statement is refused and has changed nothing. Caught once, around the
// intake of one line, which prints it; the session goes on with the next line.
class StatementRejected {
 public:
  explicit StatementRejected(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// FatalError: the errors that end a piped run with status 1. They unwind every statement in
// progress, replays included, up to the prompt loop, which alone decides what follows.
class FatalError {
 public:
  explicit FatalError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// EXIT: unwinds to the prompt loop, which ends the run with status 0.
struct ExitRequested {};

#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/messages.h"

// How a statement ended. Every way but kDone is a StatementFailure of that kind, thrown where
// the fault is found and translated into its Outcome once, at the statement boundary
// (parser/session.h), which prints its message and lets the caller decide what follows.
enum class Outcome {
  kDone,
  kRejected,     // refused, having changed nothing; the run goes on
  kOutOfMemory,  // refused for want of memory, having changed nothing; the run goes on
  kFatal,        // ends a piped run with status 1; at a terminal, the statement only
  kCancelled,    // a person's Ctrl-C; the statement is undone
  kExit,         // EXIT: the run ends with status 0
};

// A replayed line that ended so ends the statement that replays it too.
inline bool endsEnclosingStatement(Outcome outcome) {
  return outcome == Outcome::kFatal || outcome == Outcome::kCancelled || outcome == Outcome::kExit;
}

// The one exception of a statement. The message is the exact text to print (base/messages.h),
// which may hold any byte, NUL included; empty for a cancellation, an EXIT, and a failure
// already reported by an inner boundary (a line of a replay) that ends the outer statement too.
class StatementFailure {
 public:
  explicit StatementFailure(Outcome kind, std::string message = {})
      : kind_(kind), owned_(std::move(message)) {}
  Outcome kind() const { return kind_; }
  std::string_view message() const { return fixed_.empty() ? std::string_view(owned_) : fixed_; }

 protected:
  // A text that lives as long as the program: made, copied and told without allocating.
  struct Fixed {
    std::string_view text;
  };
  StatementFailure(Outcome kind, Fixed fixed) : kind_(kind), fixed_(fixed.text) {}

 private:
  Outcome kind_;
  std::string owned_;
  std::string_view fixed_;
};

// The kinds by name, for the places that throw them.
struct StatementRejected : StatementFailure {
  explicit StatementRejected(std::string message)
      : StatementFailure(Outcome::kRejected, std::move(message)) {}
};
// Nothing in its making or its telling allocates.
struct OutOfMemory : StatementFailure {
  OutOfMemory() : StatementFailure(Outcome::kOutOfMemory, Fixed{messages::kNotEnoughMemory}) {}
};
struct FatalError : StatementFailure {
  explicit FatalError(std::string message)
      : StatementFailure(Outcome::kFatal, std::move(message)) {}
};
struct StatementCancelled : StatementFailure {
  StatementCancelled() : StatementFailure(Outcome::kCancelled) {}
};
struct ExitRequested : StatementFailure {
  ExitRequested() : StatementFailure(Outcome::kExit) {}
};

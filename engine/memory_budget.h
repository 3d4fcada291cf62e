#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "base/machine.h"

// One memory budget for the process: the smallest of the machine's memory, the memory cgroup's
// limit and the address-space and data-size limits. A statement asks before it builds a result,
// so that one which would not fit is refused while the catalogue is still whole, rather than
// left for the kernel to kill the process.

// What `machine`, or the cgroup the process runs in, can hold at most (4 GB when it does not
// say).
double machineMemory(const Machine& machine);

// What the process may hold at most on `machine`: the machine's memory, or less under the
// address-space and data-size limits.
double processMemory(const Machine& machine);

// The bytes that may still be taken on `machine`, under every limit, by a process whose
// catalogue, log and other data hold `held` bytes; what the process measures as in use counts
// when it is more. Less a reserve, a sixteenth of the tightest limit, for what no request names:
// buffers, the allocator's slack.
double memoryLeft(const Machine& machine, double held);

// What a statement asks of the budget before it builds a result.
struct MemoryRequest {
  double bytes = 0;            // about to be allocated
  double tuples = 0;           // in the result
  std::string_view what = {};  // the result, as the refusal names it; empty for no result (a line)
  double total = -1;           // what the statement holds in all once built; `bytes` when negative
};

// Memory only UNDO holds, which it gives back, oldest first, rather than see a statement refused
// for it.
struct UndoMemory {
  // What its statements' values take.
  std::function<double()> held = [] { return 0.0; };
  // Lets go of the oldest statement it keeps; false when it keeps none.
  std::function<bool()> giveBackOldest = [] { return false; };
};

// The budget of one database: the policy every statement is held to, and the one place that
// asks it. It does no I/O but reading what the machine says.
class MemoryBudget {
 public:
  // `held` answers what the catalogue and the command log hold.
  MemoryBudget(const Machine& machine, std::function<double()> held, UndoMemory undo = {})
      : machine_(machine), held_(std::move(held)), undo_(std::move(undo)) {}

  // Rejects the statement when the request would not fit: StatementRejected, with
  // resultTooLarge(what), when its result would pass half of the machine's memory or 2^31-1
  // tuples; OutOfMemory when `bytes` more would not fit in the memory left, even once UNDO has
  // given back all it holds. While less than twice the request is left, UNDO gives back, oldest
  // first; nothing when all it holds could not make the request fit. Measuring costs a read of
  // /proc, more than most statements cost: the memory left is measured for a request of a
  // megabyte or more, and once a megabyte of smaller ones, which the reserve covers.
  void ask(const MemoryRequest& request) const;

 private:
  const Machine& machine_;
  std::function<double()> held_;
  UndoMemory undo_;
  mutable double unmeasured_ = 0;  // asked for since memory was last measured
};

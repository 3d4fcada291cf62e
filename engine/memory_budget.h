#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

// One memory budget for the process: the smallest of the machine's memory, the memory cgroup's
// limit and the address-space and data-size limits. A statement asks before it builds a result,
// so that one which would not fit is refused while the catalogue is still whole, rather than
// left for the kernel to kill the process.

// What the machine, or the cgroup the process runs in, can hold at most.
double machineMemory();

// The bytes that may still be taken, under every limit, by a process whose catalogue, log and
// other data hold `held` bytes; what the process measures as in use counts when it is more.
// Less a reserve for what no request names: buffers, the allocator's slack.
double memoryLeft(double held);

// The lowest memory limit of this process's cgroups (v2 memory.max, v1 memory.limit_in_bytes,
// each cgroup and the ones above it), found through /proc/self/cgroup and /proc/self/mountinfo
// under `root`; infinity when there is none.
double cgroupMemoryLimit(const std::string& root = "");

// What a statement asks of the budget before it builds a result.
struct MemoryRequest {
  double bytes = 0;            // about to be allocated
  double tuples = 0;           // in the result
  std::string_view what = {};  // the result, as the refusal names it; empty for no result (a line)
  double total = -1;           // what the statement holds in all once built; `bytes` when negative
};

// The budget of one database: the policy every statement is held to, and the one place that
// asks it.
class MemoryBudget {
 public:
  // `held` answers what the catalogue and the command log hold.
  explicit MemoryBudget(std::function<double()> held) : held_(std::move(held)) {}

  // Rejects the statement when the request would not fit: StatementRejected, with
  // resultTooLarge(what), when its result would pass half of the machine's memory or 2^31-1
  // tuples; OutOfMemory when `bytes` more would not fit in the memory left. Measuring costs a
  // read of /proc, more than most statements cost: the memory left is measured for a request of
  // a megabyte or more, and once a megabyte of smaller ones, which the reserve covers.
  void ask(const MemoryRequest& request) const;

 private:
  std::function<double()> held_;
  mutable double unmeasured_ = 0;  // asked for since memory was last measured
};

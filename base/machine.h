#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// What the program asks of the machine it runs on, asked in this one place, so that the memory
// budget and the worker pool can be handed a machine of a test's or a fuzzer's own. Bytes, with
// infinity for no limit or not known.
class Machine {
 public:
  // What the process has mapped, of it resident, and of it data (the data segment and private
  // writable mappings).
  struct MemoryUse {
    double mapped = 0;
    double resident = 0;
    double data = 0;
  };

  virtual ~Machine() = default;
  virtual double physicalMemory() const = 0;
  // The lowest limit of the process's memory cgroups.
  virtual double cgroupMemoryLimit() const = 0;
  // RLIMIT_AS and RLIMIT_DATA.
  virtual double addressSpaceLimit() const = 0;
  virtual double dataLimit() const = 0;
  virtual MemoryUse memoryUse() const = 0;
  // The cores the process may run on, at least 1.
  virtual std::size_t cores() const = 0;
  virtual std::chrono::steady_clock::time_point now() const = 0;
};

// The machine the process runs on. Its limits are read once, at the first question: the
// process's own limits do not change while it runs.
class RealMachine : public Machine {
 public:
  double physicalMemory() const override;
  double cgroupMemoryLimit() const override;
  double addressSpaceLimit() const override;
  double dataLimit() const override;
  MemoryUse memoryUse() const override;
  std::size_t cores() const override;
  std::chrono::steady_clock::time_point now() const override;
};

// The machine the program sizes itself by: the real one, unless another was installed before
// the first statement (a fuzzer's small machine). REQUIRES: `machine` outlives the process.
const Machine& machine();
void installMachine(const Machine& machine);

// The lowest memory limit of this process's cgroups (v2 memory.max, v1 memory.limit_in_bytes,
// each cgroup and the ones above it), found through /proc/self/cgroup and /proc/self/mountinfo
// under `root`; infinity when there is none.
double lowestCgroupMemoryLimit(const std::string& root = "");

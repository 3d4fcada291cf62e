#pragma once

#include <chrono>
#include <limits>

#include "base/machine.h"

// A machine whose every answer the test sets; no limit but what it sets. Counts how often the
// process's memory use is measured.
struct FakeMachine : Machine {
  static constexpr double kNone = std::numeric_limits<double>::infinity();
  double physical = kNone;
  double cgroup = kNone;
  double addressSpace = kNone;
  double data = kNone;
  MemoryUse use;
  std::size_t coreCount = 1;
  mutable int measured = 0;

  double physicalMemory() const override { return physical; }
  double cgroupMemoryLimit() const override { return cgroup; }
  double addressSpaceLimit() const override { return addressSpace; }
  double dataLimit() const override { return data; }
  MemoryUse memoryUse() const override {
    ++measured;
    return use;
  }
  std::size_t cores() const override { return coreCount; }
  std::chrono::steady_clock::time_point now() const override { return {}; }
};

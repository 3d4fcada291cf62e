#include "engine/memory_budget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/failure.h"
#include "base/messages.h"

double machineMemory(const Machine& machine) {
  double memory = std::min(machine.physicalMemory(), machine.cgroupMemoryLimit());
  return std::isinf(memory) ? 4e9 : memory;
}

double processMemory(const Machine& machine) {
  return std::min({machineMemory(machine), machine.addressSpaceLimit(), machine.dataLimit()});
}

double memoryLeft(const Machine& machine, double held) {
  double memory = std::min(machine.physicalMemory(), machine.cgroupMemoryLimit());
  double addressSpace = machine.addressSpaceLimit();
  double data = machine.dataLimit();
  double tightest = std::min({memory, addressSpace, data});
  double reserve = std::isinf(tightest) ? 0 : tightest / 16;
  Machine::MemoryUse use = machine.memoryUse();
  return std::min({machineMemory(machine) - std::max(held, use.resident),
                   addressSpace - std::max(held, use.mapped), data - std::max(held, use.data)}) -
         reserve;
}

// A result larger than the machine could ever hold is refused as such; one that fits the machine
// but not what is left of it, after the catalogue, the log and everything else the process holds,
// is refused for want of memory unless what UNDO holds would make it fit.
void MemoryBudget::ask(const MemoryRequest& request) const {
  double total = request.total < 0 ? request.bytes : request.total;
  if (!request.what.empty() && (total > machineMemory(machine_) / 2 || request.tuples > INT32_MAX))
    throw StatementRejected(messages::resultTooLarge(request.what));
  constexpr double kMeasureEvery = 1 << 20;
  unmeasured_ += std::max(request.bytes, 0.0);
  if (unmeasured_ < kMeasureEvery) return;
  unmeasured_ = 0;
  // Buffers that grow by doubling, and columns made room for as text, may take up to twice the
  // room of their values: UNDO gives back until that much is left, so that no allocation fails
  // for memory it holds, unless all it holds would not make the request fit.
  double left = memoryLeft(machine_, held_());
  if (2 * request.bytes <= left) return;
  if (request.bytes > left + 2 * undo_.held()) throw OutOfMemory{};
  // Statements that hold less than the reserve covers are kept.
  while (2 * request.bytes > left && undo_.held() >= kMeasureEvery && undo_.giveBackOldest())
    left = memoryLeft(machine_, held_());
  if (request.bytes > left) throw OutOfMemory{};
}

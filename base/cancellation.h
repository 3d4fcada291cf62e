#pragma once

#include <algorithm>
#include <csignal>
#include <cstddef>

#include "base/failure.h"

// A person's Ctrl-C while a statement runs: the handler only raises the flag, and the long
// loops of the operators look at it every few thousand steps and throw StatementCancelled
// (base/failure.h), which the statement boundary catches once. Nothing ever raises it in a
// piped run, where a look costs one load every few thousand steps.

namespace cancellation {

inline volatile std::sig_atomic_t requested = 0;

inline void check() {
  if (requested) throw StatementCancelled{};
}

// Calls step(i) for each i below `count`, looking at the flag before every stride of steps.
template <typename Step>
void forEachIndex(std::size_t count, Step step) {
  constexpr std::size_t kStride = 4096;
  for (std::size_t start = 0; start < count; start += kStride) {
    check();
    std::size_t end = std::min(count, start + kStride);
    for (std::size_t i = start; i < end; ++i) step(i);
  }
}

}  // namespace cancellation

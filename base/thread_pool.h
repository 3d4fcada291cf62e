#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

#include "base/machine.h"

// The process's worker threads for the operators' large loops: one fewer than the cores the
// machine lets the process run on (the calling thread works too), none on one core, started at
// the first large loop and kept to the process's end. A loop is cut into chunks that the workers
// and the calling thread take in turn; small loops stay on the calling thread, where a thread
// would cost more than the work. Workers block every signal, so a Ctrl-C reaches the calling
// thread, and every chunk looks at the cancellation flag as the loops always have.
namespace thread_pool {

// The workers of one pool, for the cores of `machine`; the process's own pool is made of
// machine() at its first question. REQUIRES: one thread, the one that calls its first loop,
// calls forEachChunk (a chunk's own loops run in place).
class Pool {
 public:
  explicit Pool(const Machine& machine);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // The threads a loop may run on, the calling one included: 1 on a one-core machine, and
  // inside a chunk.
  std::size_t threads() const;
  // As thread_pool::forEachChunk, on this pool's threads.
  void forEachChunk(std::size_t chunks, const std::function<void(std::size_t)>& work);

 private:
  struct Workers;
  std::size_t cores_;
  Workers* workers_ = nullptr;  // started at the first loop that needs them
};

// The threads a loop may run on, the calling one included: 1 on a one-core machine.
std::size_t threads();

// Calls work(c) for each c below `chunks`, on as many threads as there are, and returns when
// every call has returned. When calls throw, the exception of the lowest chunk that threw is
// thrown here, after the others have ended; the chunks after it may not have run.
// REQUIRES: one thread of the process calls it; a chunk of its loops may too, and runs in place.
void forEachChunk(std::size_t chunks, const std::function<void(std::size_t)>& work);

// A thread's stack and its own malloc arena are address space that a limit on it counts, as the
// memory budget does: sets the defaults of the threads started after it, for the whole process.
// Called once, by main, before any thread starts.
void limitThreadAddressSpace();

// Values below which a loop stays on the calling thread.
constexpr std::size_t kSmall = 1 << 15;

// forEachChunk when a loop's chunks together walk `values` values, kSmall or more; else the
// chunks in order on the calling thread.
inline void forEachPart(std::size_t parts, std::size_t values,
                        const std::function<void(std::size_t)>& work) {
  if (values >= kSmall) return forEachChunk(parts, work);
  for (std::size_t p = 0; p < parts; ++p) work(p);
}

// Calls work(begin, end) over [0, count) cut into ranges of `grain` (a multiple of 16, so that
// ranges hold whole groups of a column's values) and at least a share of each thread; counts
// below two grains run in one call on the calling thread.
template <typename Work>
void forEachRange(std::size_t count, std::size_t grain, Work work) {
  std::size_t ranges = count / grain;
  if (ranges < 2 || threads() == 1) {
    if (count > 0) work(std::size_t{0}, count);
    return;
  }
  // A few ranges a thread, so that a slow one does not hold the rest up.
  ranges = std::min(ranges, 4 * threads());
  std::size_t size = (count / ranges + 15) / 16 * 16;
  ranges = (count + size - 1) / size;
  forEachChunk(ranges, [&](std::size_t r) { work(r * size, std::min(count, (r + 1) * size)); });
}

}  // namespace thread_pool

#include "base/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fake_machine.h"

namespace {

// Every range once, in whole groups of sixteen but the last, covering the count exactly; small
// counts in one range.
TEST(ThreadPoolTest, RangesCoverTheLoopOnceInWholeGroups) {
  for (std::size_t count : {0, 1, 15, 16, 100, 1 << 15, (1 << 20) + 7}) {
    std::vector<std::atomic<int>> seen(count);
    std::atomic<std::size_t> ranges{0};
    thread_pool::forEachRange(count, 1024, [&](std::size_t begin, std::size_t end) {
      ++ranges;
      EXPECT_LT(begin, end);
      EXPECT_EQ(begin % 16, 0u) << count;
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    for (std::size_t i = 0; i < count; ++i)
      ASSERT_EQ(seen[i], 1) << "value " << i << " of " << count;
    if (count < 2048) {
      EXPECT_LE(ranges, 1u) << count;
    }
  }
}

// The failure a loop reports is the one of the lowest chunk that failed, as a loop on one thread
// would meet first, whatever the order the chunks ran in; a loop inside a chunk runs there.
TEST(ThreadPoolTest, TheLowestFailingChunkIsTheFailure) {
  for (int round = 0; round < 20; ++round) {
    try {
      thread_pool::forEachChunk(64, [&](std::size_t c) {
        if (c % 7 == 5) throw std::runtime_error("chunk " + std::to_string(c));
        std::atomic<int> inner{0};
        thread_pool::forEachChunk(3, [&](std::size_t) { ++inner; });
        EXPECT_EQ(inner, 3);
      });
      FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "chunk 5");
    }
  }
  std::atomic<int> after{0};
  thread_pool::forEachChunk(40, [&](std::size_t) { ++after; });
  EXPECT_EQ(after, 40) << "the pool works on after a failure";
}

// The threads a loop runs on: every core of the machine, the calling thread one of them, and
// only it on one core or inside a chunk.
TEST(ThreadPoolTest, ALoopRunsOnEachCoreOfTheMachine) {
  for (std::size_t cores : {1, 2, 4}) {
    FakeMachine machine;
    machine.coreCount = cores;
    thread_pool::Pool pool(machine);
    EXPECT_EQ(pool.threads(), cores);
    std::mutex mutex;
    std::set<std::thread::id> ran;
    std::atomic<std::size_t> inside{0};
    pool.forEachChunk(cores * 8, [&](std::size_t) {
      // Each chunk waits a while for the others, so that every thread takes one.
      ++inside;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (inside < cores && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
      std::lock_guard<std::mutex> lock(mutex);
      ran.insert(std::this_thread::get_id());
      EXPECT_EQ(pool.threads(), 1u) << "inside a chunk";
    });
    EXPECT_EQ(ran.size(), cores);
    EXPECT_TRUE(ran.count(std::this_thread::get_id())) << cores << " cores";
  }
}

}  // namespace

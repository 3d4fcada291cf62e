#include "base/thread_pool.h"

#include <pthread.h>

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "base/platform.h"

namespace thread_pool {
namespace {

// A thread started with every signal blocked, which it inherits, so that a Ctrl-C reaches the
// main thread.
std::thread startThread(std::function<void()> run) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  struct Restore {
    sigset_t* mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, mask, nullptr); }
  } restore{&before};
  return std::thread(std::move(run));
}

// One loop at a time: the chunks still to take, and how many have ended.
struct Loop {
  const std::function<void(std::size_t)>* work = nullptr;
  std::size_t chunks = 0;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> failed{SIZE_MAX};  // the lowest chunk that threw
  std::vector<std::exception_ptr> errors;
  std::size_t ended = 0;   // chunks ended, under the pool's lock
  std::size_t inside = 0;  // workers taking chunks, under the pool's lock
};

// Takes chunks of `loop` until none is left; how many it took.
std::size_t take(Loop& loop) {
  std::size_t done = 0;
  for (std::size_t c; (c = loop.next.fetch_add(1)) < loop.chunks; ++done) {
    // After a failure, the chunks past it need not run: their exceptions would not count.
    if (c > loop.failed) continue;
    try {
      (*loop.work)(c);
    } catch (...) {
      loop.errors[c] = std::current_exception();
      for (std::size_t seen = loop.failed;
           c < seen && !loop.failed.compare_exchange_weak(seen, c);) {
      }
    }
  }
  return done;
}

thread_local bool inChunk = false;

// A chunk of a loop on the pool: a loop inside it runs where it is.
void runInChunk(const std::function<void(std::size_t)>& work, std::size_t c) {
  bool outer = inChunk;
  inChunk = true;
  try {
    work(c);
  } catch (...) {
    inChunk = outer;
    throw;
  }
  inChunk = outer;
}

}  // namespace

struct Pool::Workers {
  explicit Workers(std::size_t count) {
    // A thread the system cannot start (no memory, a limit on threads) is one worker fewer.
    try {
      threads.reserve(count);
      for (std::size_t i = 0; i < count; ++i) threads.push_back(startThread([this] { serve(); }));
    } catch (const std::exception&) {
    }
  }

  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) thread.join();
  }

  void run(std::size_t chunks, const std::function<void(std::size_t)>& work) {
    assert(std::this_thread::get_id() == caller && "one thread calls forEachChunk");
    Loop loop;
    loop.work = &work;
    loop.chunks = chunks;
    loop.errors.resize(chunks);
    {
      std::lock_guard<std::mutex> lock(mutex);
      loop_ = &loop;
      ++generation;
    }
    wake.notify_all();
    std::size_t done = take(loop);
    std::unique_lock<std::mutex> lock(mutex);
    loop.ended += done;
    // No worker may still hold the loop when it goes.
    ended.wait(lock, [&] { return loop.ended == loop.chunks && loop.inside == 0; });
    loop_ = nullptr;
    lock.unlock();
    if (loop.failed != SIZE_MAX) std::rethrow_exception(loop.errors[loop.failed]);
  }

  void serve() {
    std::size_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || (generation != seen && loop_ != nullptr); });
      if (stopping) return;
      seen = generation;
      Loop& loop = *loop_;
      ++loop.inside;
      lock.unlock();
      std::size_t done = take(loop);
      lock.lock();
      loop.ended += done;
      --loop.inside;
      if (loop.ended == loop.chunks && loop.inside == 0) ended.notify_all();
    }
  }

  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable ended;
  Loop* loop_ = nullptr;
  std::size_t generation = 0;
  bool stopping = false;
};

Pool::Pool(const Machine& machine) : cores_(std::max<std::size_t>(1, machine.cores())) {}

Pool::~Pool() { delete workers_; }

std::size_t Pool::threads() const { return inChunk ? 1 : cores_; }

void Pool::forEachChunk(std::size_t chunks, const std::function<void(std::size_t)>& work) {
  if (chunks == 0) return;
  // A loop inside a chunk, or on one core, runs where it is.
  if (chunks == 1 || threads() == 1) {
    for (std::size_t c = 0; c < chunks; ++c) work(c);
    return;
  }
  if (workers_ == nullptr) workers_ = new Workers(cores_ - 1);
  workers_->run(chunks, [&](std::size_t c) { runInChunk(work, c); });
}

namespace {

// Made at the first question and never destroyed: the workers wait to the process's end.
Pool& processPool() {
  static Pool* made = new Pool(machine());
  return *made;
}

}  // namespace

std::size_t threads() { return processPool().threads(); }

void forEachChunk(std::size_t chunks, const std::function<void(std::size_t)>& work) {
  processPool().forEachChunk(chunks, work);
}

void limitThreadAddressSpace() { platform::limitThreadMemory(); }

}  // namespace thread_pool

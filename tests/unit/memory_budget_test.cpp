#include "engine/memory_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/failure.h"
#include "base/messages.h"
#include "fake_machine.h"

namespace {

constexpr double kGiB = 1 << 30;
constexpr double kMiB = 1 << 20;

enum class Answer { kBuilt, kTooLarge, kNoMemory };

// What the budget answers a request on `machine`, the catalogue and log holding `held`.
Answer answerOf(const FakeMachine& machine, const MemoryRequest& request, double held = 0) {
  MemoryBudget budget(machine, [held] { return held; });
  try {
    budget.ask(request);
    return Answer::kBuilt;
  } catch (const StatementRejected& rejected) {
    EXPECT_EQ(rejected.message(), messages::resultTooLarge(request.what));
    return Answer::kTooLarge;
  } catch (const OutOfMemory&) {
    return Answer::kNoMemory;
  }
}

FakeMachine machineOf(double physical, double cgroup = FakeMachine::kNone,
                      double addressSpace = FakeMachine::kNone, double mapped = 0) {
  FakeMachine machine;
  machine.physical = physical;
  machine.cgroup = cgroup;
  machine.addressSpace = addressSpace;
  machine.use.mapped = mapped;
  return machine;
}

struct RefusalCase {
  const char* why;
  FakeMachine machine;
  MemoryRequest request;
  double held;
  Answer answer;
};

// The rule every statement is held to: a result may take half the machine (the smaller of its
// memory and its cgroup's limit) and 2^31-1 tuples; what it allocates must fit in what is left
// under every limit, less a reserve of a sixteenth of the tightest.
TEST(MemoryBudgetTest, TheRefusalRule) {
  const RefusalCase cases[] = {
      {"half the machine",
       machineOf(kGiB),
       {.bytes = kGiB / 2, .what = "product"},
       0,
       Answer::kBuilt},
      {"past half the machine",
       machineOf(kGiB),
       {.bytes = kGiB / 2 + 1, .what = "product"},
       0,
       Answer::kTooLarge},
      {"what it holds in all, not what it allocates",
       machineOf(kGiB),
       {.bytes = kMiB, .what = "condition", .total = kGiB / 2 + 1},
       0,
       Answer::kTooLarge},
      {"half of a cgroup smaller than the machine",
       machineOf(4 * kGiB, kGiB),
       {.bytes = kGiB / 2 + 1, .what = "union"},
       0,
       Answer::kTooLarge},
      {"half of a machine smaller than its cgroup",
       machineOf(kGiB, 4 * kGiB),
       {.bytes = kGiB / 2 + 1, .what = "union"},
       0,
       Answer::kTooLarge},
      {"the most tuples",
       machineOf(kGiB),
       {.tuples = INT32_MAX, .what = "product"},
       0,
       Answer::kBuilt},
      {"one tuple more",
       machineOf(kGiB),
       {.tuples = INT32_MAX + 1.0, .what = "product"},
       0,
       Answer::kTooLarge},
      {"a line is no result", machineOf(kGiB), {.bytes = kGiB / 2 + 1}, 0, Answer::kBuilt},
      {"a line past what is left",
       machineOf(kGiB),
       {.bytes = kGiB * 15 / 16 + 1},
       0,
       Answer::kNoMemory},
      {"all that is left but the reserve",
       machineOf(4 * kGiB, FakeMachine::kNone, kGiB, kGiB / 2),
       {.bytes = kGiB * 7 / 16, .what = "copy"},
       0,
       Answer::kBuilt},
      {"into the reserve",
       machineOf(4 * kGiB, FakeMachine::kNone, kGiB, kGiB / 2),
       {.bytes = kGiB * 7 / 16 + kMiB, .what = "copy"},
       0,
       Answer::kNoMemory},
      {"what is held counts when more than what is measured",
       machineOf(4 * kGiB, FakeMachine::kNone, kGiB),
       {.bytes = kGiB * 7 / 16 + kMiB, .what = "copy"},
       kGiB / 2,
       Answer::kNoMemory},
      {"no limit known: 4 GB",
       machineOf(FakeMachine::kNone),
       {.bytes = 2e9 + 1, .what = "product"},
       0,
       Answer::kTooLarge},
  };
  for (const RefusalCase& c : cases)
    EXPECT_EQ(answerOf(c.machine, c.request, c.held), c.answer) << c.why;
}

// Memory is measured for a request of a megabyte or more, and once a megabyte of smaller ones.
TEST(MemoryBudgetTest, SmallRequestsAreMeasuredOnceAMegabyte) {
  FakeMachine machine = machineOf(kGiB);
  MemoryBudget budget(machine, [] { return 0.0; });
  for (int i = 0; i < 1023; ++i) budget.ask({.bytes = 1024});
  EXPECT_EQ(machine.measured, 0);
  budget.ask({.bytes = 1024});
  EXPECT_EQ(machine.measured, 1);
  budget.ask({.bytes = kMiB});
  EXPECT_EQ(machine.measured, 2);
}

// UNDO gives back, oldest first, until twice a request is left, as much as a result's buffers
// may take; all it holds when that is not enough; nothing when all it holds could not make the
// request fit.
TEST(MemoryBudgetTest, UndoGivesBackWhatARequestNeedsOrNothing) {
  struct Case {
    double bytes;
    int givenBack;  // pieces of 128 MB, of the four UNDO holds
    Answer answer;
  };
  // A quarter of the address space left, less the reserve: 3/16, 5/16 after a piece, 7/16
  // after two, 11/16 after all four.
  const Case cases[] = {
      {kGiB * 1 / 16, 0, Answer::kBuilt},
      {kGiB * 2 / 16, 1, Answer::kBuilt},
      {kGiB * 3 / 16, 2, Answer::kBuilt},
      {kGiB * 6 / 16, 4, Answer::kBuilt},
      {kGiB * 11 / 16 + kMiB, 4, Answer::kNoMemory},
      {kGiB * 3 / 16 + kGiB + kMiB, 0, Answer::kNoMemory},  // past twice what it holds
  };
  for (const Case& c : cases) {
    FakeMachine machine = machineOf(4 * kGiB, FakeMachine::kNone, kGiB, kGiB * 3 / 4);
    int held = 4;
    UndoMemory undo{[&] { return held * kGiB / 8; },
                    [&] {
                      if (held == 0) return false;
                      --held;
                      machine.use.mapped -= kGiB / 8;
                      return true;
                    }};
    MemoryBudget budget(
        machine, [] { return 0.0; }, undo);
    Answer answer = Answer::kBuilt;
    try {
      budget.ask({.bytes = c.bytes, .what = "product"});
    } catch (const OutOfMemory&) {
      answer = Answer::kNoMemory;
    }
    EXPECT_EQ(answer, c.answer) << c.bytes / kMiB << " MB";
    EXPECT_EQ(4 - held, c.givenBack) << c.bytes / kMiB << " MB";
  }
}

// The process's memory is the smallest of the machine's and its limits; UNDO's share is taken
// of it.
TEST(MemoryBudgetTest, TheProcessMemoryIsTheSmallestLimit) {
  FakeMachine machine = machineOf(8 * kGiB, 4 * kGiB, 2 * kGiB);
  EXPECT_EQ(machineMemory(machine), 4 * kGiB);
  EXPECT_EQ(processMemory(machine), 2 * kGiB);
  machine.data = kGiB;
  EXPECT_EQ(processMemory(machine), kGiB);
  EXPECT_EQ(processMemory(machineOf(FakeMachine::kNone)), 4e9);
}

}  // namespace

/*
 * Checks that the writer behind out() formats values as text, holds them until a flush and tracks
 * line starts. Its buffer outlives each call to out(), so unflushed text can land in a later
 * capture.
 */
#include "base/output.h"

#include <gtest/gtest.h>

#include <climits>

#include "capture.h"

namespace {

TEST(OutputTest, NumbersAndCharactersArePrintedAsText) {
  EXPECT_EQ(captureOutput([] {
              out() << 0 << ' ' << -5 << ' ' << INT32_MIN << ' '
                    << std::size_t{18446744073709551615u} << '\n'
                    << static_cast<long long>(LLONG_MIN);
            }),
            "0 -5 -2147483648 18446744073709551615\n-9223372036854775808");
}

TEST(OutputTest, NothingReachesStandardOutputBeforeFlush) {
  // Empties what earlier code left buffered, which would otherwise join the prompt in the second
  // capture.
  out().flush();
  testing::internal::CaptureStdout();
  out() << "Enter DBMS Commands: ";
  std::string beforeFlush = testing::internal::GetCapturedStdout();
  EXPECT_EQ(beforeFlush, "");
  // The first capture has ended but the prompt is still buffered, so this one must start before
  // the flush.
  testing::internal::CaptureStdout();
  out().flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Enter DBMS Commands: ");
}

TEST(OutputTest, LongOutputArrivesWholeAndInOrder) {
  std::string expected;
  for (int i = 0; i < 100000; ++i) expected += "line " + std::to_string(i) + '\n';
  std::string big(200000, 'b');
  expected += big;
  std::string printed = captureOutput([&] {
    for (int i = 0; i < 100000; ++i) out() << "line " << i << '\n';
    out() << big;
  });
  // Comparing inside EXPECT_TRUE makes a failure print two sizes, not two strings of about 1.3
  // million bytes.
  EXPECT_TRUE(printed == expected) << printed.size() << " bytes instead of " << expected.size();
}

// Whether the text so far ends a line, across flushes and with nothing written since one.
TEST(OutputTest, AtLineStartFollowsTheLastByteWritten) {
  captureOutput([] {
    out() << "FAILURE TO FIND: could not locate a Relation with this name.";
    EXPECT_FALSE(out().atLineStart());
    out().flush();
    EXPECT_FALSE(out().atLineStart());
    out() << '\n';
    EXPECT_TRUE(out().atLineStart());
    out().flush();
    EXPECT_TRUE(out().atLineStart());
  });
}

}  // namespace

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/prompt_loop.h"
#include "app/terminal_messages.h"
#include "app/terminal_statements.h"
#include "capture.h"
#include "engine/db_engine.h"
#include "parser/session.h"

namespace {

// Lines handed over one at a time, as the page hands them, run as a terminal runs them.
class TypedLinesTest : public testing::Test {
 protected:
  std::optional<int> type(const std::string& line) {
    std::optional<int> status;
    shown_ += captureOutput([&] { status = runTypedLine(line, session_, terminal_); });
    return status;
  }
  std::optional<int> end() {
    std::optional<int> status;
    shown_ += captureOutput([&] { status = endTypedInput(session_, terminal_); });
    return status;
  }
  DBEngine engine_;
  Session session_{engine_, SessionMode::kTerminal, terminalStatements()};
  TerminalRun terminal_{session_};
  ScopedValue<SessionObserver*> observed_ = session_.observedBy(terminal_);
  std::string shown_;
};

TEST_F(TypedLinesTest, LeavingWithUnsavedWorkIsHeldBackOnceInARow) {
  EXPECT_EQ(type("CREATE TABLE T ( A INTEGER ) PRIMARY KEY ( A ) ;"), std::nullopt);
  EXPECT_EQ(type("EXIT ;"), std::nullopt);
  EXPECT_NE(shown_.find(terminal_messages::unsavedStatements(1)), std::string::npos) << shown_;
  EXPECT_EQ(type("SHOW T ;"), std::nullopt);
  EXPECT_EQ(end(), std::nullopt);  // warned again: a statement came between
  EXPECT_EQ(end(), 0);
}

TEST_F(TypedLinesTest, AStatementThatWouldEndAPipedRunEndsOnlyItself) {
  EXPECT_EQ(type("show T ;"), std::nullopt);
  EXPECT_EQ(end(), 0);  // nothing was kept, so nothing is lost
}

}  // namespace

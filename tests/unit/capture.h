#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/output.h"

// Runs `action` and returns what it printed. The program buffers its output in out(), so the
// buffer is emptied before the capture starts and flushed into it at the end.
template <typename Action>
std::string captureOutput(Action&& action) {
  out().flush();
  testing::internal::CaptureStdout();
  std::forward<Action>(action)();
  out().flush();
  return testing::internal::GetCapturedStdout();
}

#include "app/history_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "base/cancellation.h"
#include "scratch_directory.h"

namespace {

// The k-th line that run `run` adds.
std::string lineOf(char run, int k) {
  std::string line{run};
  return line.append(std::to_string(k));
}

TEST(HistoryFileTest, LocationFollowsTheEnvironment) {
  using L = std::optional<std::string>;
  EXPECT_EQ(HistoryFile::location("/tmp/h", "/s", "/home/p"), L("/tmp/h"));
  EXPECT_EQ(HistoryFile::location("", "/s", "/home/p"), std::nullopt);  // empty turns it off
  EXPECT_EQ(HistoryFile::location(std::nullopt, "/s", "/home/p"), L("/s/relsh/history"));
  EXPECT_EQ(HistoryFile::location(std::nullopt, "rel", "/home/p"),
            L("/home/p/.local/state/relsh/history"));  // a relative one is ignored
  EXPECT_EQ(HistoryFile::location(std::nullopt, std::nullopt, "/home/p"),
            L("/home/p/.local/state/relsh/history"));
  EXPECT_EQ(HistoryFile::location(std::nullopt, std::nullopt, std::nullopt), std::nullopt);
}

// The directories are made, the file is its owner's alone, and lines come back oldest first,
// without a repeat of the newest or a line too long to keep.
TEST(HistoryFileTest, KeepsLinesForTheNextRun) {
  ScratchDirectory scratch;
  std::string path = (scratch.path() / "state/relsh/history").string();
  HistoryFile history(path);
  EXPECT_TRUE(history.lines().empty());
  for (std::string line : {"SHOW Food ;", "SHOW Food ;", "", "HELP ;", "SHOW Food ;"})
    EXPECT_EQ(history.add(line), HistoryFile::Added::kDone);
  EXPECT_EQ(history.add(std::string(HistoryFile::kLongest + 1, 'x')), HistoryFile::Added::kDone);
  EXPECT_EQ(HistoryFile(path).lines(),
            (std::vector<std::string>{"SHOW Food ;", "HELP ;", "SHOW Food ;"}));
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((scratch.path() / "state/relsh").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST(HistoryFileTest, KeepsTheNewestAndMendsTheMode) {
  ScratchDirectory scratch;
  std::string path = (scratch.path() / "history").string();
  {
    std::ofstream file(path);
    for (std::size_t k = 0; k < HistoryFile::kKept + 10; ++k) file << "line " << k << '\n';
    file << std::string(HistoryFile::kLongest + 1, 'y') << '\n';  // an overlong line read back
  }
  ::chmod(path.c_str(), 0644);
  HistoryFile history(path);
  std::vector<std::string> lines = history.lines();
  ASSERT_EQ(lines.size(), HistoryFile::kKept);
  EXPECT_EQ(lines.front(), "line 10");
  ASSERT_EQ(history.add("newest"), HistoryFile::Added::kDone);
  lines = history.lines();
  ASSERT_EQ(lines.size(), HistoryFile::kKept);
  EXPECT_EQ(lines.front(), "line 11");
  EXPECT_EQ(lines.back(), "newest");
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Two runs adding at once: every line of both is there afterwards.
TEST(HistoryFileTest, TwoRunsAtOnceLoseNothing) {
  ScratchDirectory scratch;
  std::string path = (scratch.path() / "history").string();
  constexpr int kEach = 150;
  std::vector<pid_t> children;
  for (char run : {'a', 'b'}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HistoryFile history(path);
      bool all = true;
      for (int k = 0; k < kEach; ++k)
        all = history.add(lineOf(run, k)) == HistoryFile::Added::kDone && all;
      ::_exit(all ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> lines = HistoryFile(path).lines();
  EXPECT_EQ(lines.size(), 2u * kEach);
  for (char run : {'a', 'b'}) {
    std::vector<std::string> own;
    for (const std::string& line : lines)
      if (line[0] == run) own.push_back(line);
    ASSERT_EQ(own.size(), static_cast<std::size_t>(kEach));
    for (int k = 0; k < kEach; ++k) EXPECT_EQ(own[k], lineOf(run, k));
  }
}

TEST(HistoryFileTest, AFileThatCannotBeWrittenIsLeftAsItWas) {
  ScratchDirectory scratch;
  std::string path = (scratch.path() / "history").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(HistoryFile(path).add("SHOW Food ;"), HistoryFile::Added::kFailed);
  EXPECT_TRUE(HistoryFile(path).lines().empty());
  struct stat status;
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// Another run holding the lock for good: the first line waits its second, the next ones not at
// all, Ctrl-C ends the wait at once, and once the lock is free lines are written again.
TEST(HistoryFileTest, AHeldLockCostsOneWaitAndGivesWayToCtrlC) {
  ScratchDirectory scratch;
  std::string path = (scratch.path() / "history").string();
  int held = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  HistoryFile history(path);
  auto timed = [&](std::string_view line, HistoryFile::Added expected) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(history.add(line), expected) << line;
    return std::chrono::steady_clock::now() - start;
  };
  cancellation::requested = 1;
  EXPECT_LT(timed("a", HistoryFile::Added::kInterrupted), std::chrono::milliseconds(100));
  cancellation::requested = 0;
  history = HistoryFile(path);
  EXPECT_GE(timed("b", HistoryFile::Added::kLocked),
            std::chrono::milliseconds(HistoryFile::kLockWaitMilliseconds));
  EXPECT_LT(timed("c", HistoryFile::Added::kFailed), std::chrono::milliseconds(100));
  ::close(held);
  EXPECT_EQ(history.add("d"), HistoryFile::Added::kDone);
  EXPECT_EQ(history.lines(), std::vector<std::string>{"d"});
}

// Nothing but a regular file is a history: what stands there instead is neither opened for
// writing, changed, nor given a lock beside it.
TEST(HistoryFileTest, WhatIsNoRegularFileIsNoHistory) {
  ScratchDirectory scratch;
  std::string fifo = (scratch.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::string link = (scratch.path() / "link").string();
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  std::string dangling = (scratch.path() / "dangling").string();
  ASSERT_EQ(::symlink((scratch.path() / "nowhere").c_str(), dangling.c_str()), 0);
  for (const std::string& path : {fifo, link, dangling, scratch.path().string()}) {
    EXPECT_FALSE(HistoryFile::at(path)) << path;
    EXPECT_EQ(HistoryFile(path).add("SHOW Food ;"), HistoryFile::Added::kFailed) << path;
    EXPECT_NE(::access((path + ".lock").c_str(), F_OK), 0) << path;
  }
  struct stat status;
  ASSERT_EQ(::stat(fifo.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  EXPECT_NE(::access((scratch.path() / "nowhere").c_str(), F_OK), 0);
  EXPECT_TRUE(HistoryFile::at((scratch.path() / "new").string()));
}

// A history kept elsewhere through a link: lines go to the file it leads to, trimmed or not,
// and the link stays a link.
TEST(HistoryFileTest, ALinkToAFileLeadsToIt) {
  ScratchDirectory scratch;
  std::string file = (scratch.path() / "kept").string();
  std::string link = (scratch.path() / "history").string();
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  {
    std::ofstream overgrown(file);
    for (std::size_t k = 0; k < 2 * HistoryFile::kKept; ++k) overgrown << "line " << k << '\n';
  }
  std::optional<HistoryFile> history = HistoryFile::at(link);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->lines().size(), HistoryFile::kKept);
  for (std::string line : {"trimmed", "appended"})
    EXPECT_EQ(history->add(line), HistoryFile::Added::kDone);
  std::vector<std::string> lines = HistoryFile(file).lines();
  ASSERT_EQ(lines.size(), HistoryFile::kKept);
  EXPECT_EQ(lines.front(), "line " + std::to_string(HistoryFile::kKept + 2));
  EXPECT_EQ(lines.back(), "appended");
  struct stat status;
  ASSERT_EQ(::lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

}  // namespace

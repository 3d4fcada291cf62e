#include "engine/command_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Lines linesOf(const CommandLog& log) {
  Lines lines;
  log.forEachLine([&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::string blocksOf(const CommandLog& log) {
  std::string text;
  log.forEachBlock([&](std::string_view block) { text += block; });
  return text;
}

// Enough lines for several sealed blocks of compressed text, one of them longer than a block,
// with the bytes a line can hold: empty, white space only, CR, NUL.
Lines manyLines() {
  Lines lines;
  for (int i = 0; i < 40000; ++i)
    lines.push_back("INSERT INTO T VALUES FROM ( \"" + std::to_string(i) + "\" ) ;");
  lines[7].clear();
  lines[8] = "   ";
  lines[9] = "SHOW T ;\r";
  lines[10] = std::string("nul\0inside", 10);
  lines[20000] = std::string(3 << 20, 'h');
  lines[20001] = std::string(1 << 20, 'j');  // exactly one block's size, its line feed apart
  return lines;
}

void append(CommandLog& log, const Lines& lines) {
  for (const std::string& line : lines) {
    std::string buffer = line;  // the log must copy, not keep the caller's text
    log.append(buffer);
    buffer.assign(buffer.size(), '?');
  }
}

TEST(CommandLogTest, GivesBackEveryLineByteForByteThroughItsBlocks) {
  Lines lines = manyLines();
  CommandLog log;
  append(log, lines);
  EXPECT_EQ(log.size(), lines.size());
  EXPECT_EQ(linesOf(log), lines);
  std::string joined;
  for (const std::string& line : lines) joined += line + '\n';
  EXPECT_EQ(blocksOf(log), joined);
}

// A long session of generated statements: the sealed blocks must hold it in a small part of
// its size, the block being filled and the compressor's own memory included.
TEST(CommandLogTest, HoldsALongSessionInASmallPartOfItsBytes) {
  CommandLog log;
  std::size_t bytes = 0;
  for (int i = 0; i < 1000000; ++i) {
    std::string line = "INSERT INTO T VALUES FROM ( " + std::to_string(i) + " , \"n" +
                       std::to_string(i) + "\" , \"c" + std::to_string(i % 10) + "\" ) ;";
    bytes += line.size() + 1;
    log.append(line);
  }
  EXPECT_LT(log.memoryBytes(), bytes / 8) << bytes << " bytes of lines";
}

// What the sealed blocks hold is counted as they are sealed and dropped: lines that do not
// compress, cut back to none, leave no more than a block's room and the compressor.
TEST(CommandLogTest, WhatTruncatedBlocksHeldIsNoLongerCounted) {
  CommandLog log;
  std::uint64_t state = 88172645463325252u;
  for (int i = 0; i < 4000; ++i) {
    std::string line(2000, ' ');
    for (char& c : line) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      c = static_cast<char>('!' + state % 90);
    }
    log.append(line);
  }
  std::size_t full = log.memoryBytes();
  EXPECT_GT(full, std::size_t{6} << 20);
  log.truncate(1);
  EXPECT_LT(log.memoryBytes(), std::size_t{4} << 20) << "of " << full;
}

TEST(CommandLogTest, EmptyLogHasNoLinesAndNoBlocks) {
  CommandLog log;
  EXPECT_EQ(log.size(), 0u);
  EXPECT_EQ(blocksOf(log), "");
  log.truncate(0);
  log.append("");
  EXPECT_EQ(linesOf(log), Lines{""});
}

// Cuts inside the block being filled, inside sealed blocks, next to the long lines and at the
// ends; after each, the log goes on taking lines as if the dropped ones had never come.
TEST(CommandLogTest, TruncateKeepsExactlyTheFirstLinesAndTheLogGoesOn) {
  const Lines lines = manyLines();
  for (std::size_t keep :
       {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{11}, std::size_t{5000},
        std::size_t{19999}, std::size_t{20000}, std::size_t{20001}, std::size_t{20002},
        std::size_t{30000}, lines.size() - 1, lines.size(), lines.size() + 3}) {
    CommandLog log;
    append(log, lines);
    log.truncate(keep);
    Lines expected(lines.begin(), lines.begin() + std::min(keep, lines.size()));
    ASSERT_EQ(log.size(), expected.size()) << "keep " << keep;
    ASSERT_EQ(linesOf(log), expected) << "keep " << keep;
    for (const char* line : {"after", "", "CLOSE T ;"}) {
      log.append(line);
      expected.emplace_back(line);
    }
    log.truncate(expected.size() - 1);
    expected.pop_back();
    ASSERT_EQ(linesOf(log), expected) << "keep " << keep << ", then more";
  }
}

// Each step back over a block boundary reopens a sealed block.
TEST(CommandLogTest, TruncatingTheNewestLinesOneByOneEmptiesTheLog) {
  Lines lines{std::string(2 << 20, 'x')};
  for (int i = 0; i < 200; ++i)
    lines.push_back(std::string(20000, static_cast<char>('a' + i % 26)));
  CommandLog log;
  append(log, lines);
  while (!lines.empty()) {
    lines.pop_back();
    log.truncate(lines.size());
    ASSERT_EQ(log.size(), lines.size());
    if (lines.size() % 25 == 0) {
      ASSERT_EQ(linesOf(log), lines) << lines.size() << " lines";
    }
  }
  EXPECT_EQ(blocksOf(log), "");
}

}  // namespace

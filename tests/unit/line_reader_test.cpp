/*
 * Checks that LineReader splits the bytes of a descriptor into the same lines however they arrive:
 * from a file, from a pipe in one write, or in pieces that cut lines anywhere. One table of texts
 * and expected lines is run through both a file helper and a pipe helper, each of which drains a
 * reader to its end. The remaining tests cover the byte limit, a non-blocking descriptor, flushing
 * output before a read, and a failing read.
 */
#include "engine/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <limits>
#include <thread>

#include "capture.h"
#include "scratch_directory.h"

namespace {

using Lines = std::vector<std::string>;

// Each view is copied into a string before next() is called again, so the lines do not depend on
// what the reader does with its buffer. The reader comes by reference so that the caller can go on
// to test it after the end.
Lines readAll(LineReader& reader) {
  Lines lines;
  while (std::optional<std::string_view> line = reader.next()) lines.emplace_back(*line);
  return lines;
}

// Feeds `pieces` into a pipe one write at a time, pausing between them so that the reader sees
// each piece on its own, and returns the lines read from the other end.
// With `nonBlocking`, the reading end is set non-blocking, as a parent may leave standard input.
Lines readThroughPipe(const std::vector<std::string>& pieces, bool nonBlocking = false) {
  int fds[2];
  if (::pipe(fds) != 0) ADD_FAILURE() << "pipe";
  if (nonBlocking) ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  // The writing needs its own thread: a pipe holds a limited number of bytes, so writing a text of
  // 200000 bytes before reading would block for good.
  std::thread writer([&] {
    for (const std::string& piece : pieces) {
      std::size_t written = 0;
      // write() may take part of a piece, so the rest is offered again from where it stopped.
      while (written < piece.size()) {
        ssize_t n = ::write(fds[1], piece.data() + written, piece.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(fds[1]);
  });
  LineReader reader(fds[0]);
  Lines lines = readAll(reader);
  // The thread uses `fds` and `pieces` by reference and must be finished before this function
  // returns.
  writer.join();
  EXPECT_FALSE(reader.next().has_value()) << "the end of input stays the end";
  ::close(fds[0]);
  return lines;
}

// Without a `limit` the largest size_t stands, which no text here reaches.
Lines readThroughFile(const std::string& text,
                      std::size_t limit = std::numeric_limits<std::size_t>::max()) {
  ScratchDirectory directory;
  std::string path = (directory.path() / "lines").string();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  // The same descriptor writes and then reads, and writing leaves its offset at the end, so it is
  // set back to the start before the reader gets it.
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::lseek(fd, 0, SEEK_SET);
  LineReader reader(fd, false, limit);
  Lines lines = readAll(reader);
  ::close(fd);
  return lines;
}

struct Case {
  const char* what;
  std::string text;
  Lines lines;
};

std::string longLine(std::size_t size) {
  std::string line(size, 'x');
  // A letter that changes every 997 bytes makes a lost, repeated or shifted block visible: offset
  // 997 holds 'j', since 997 % 26 is 9.
  for (std::size_t i = 0; i < size; i += 997) line[i] = static_cast<char>('a' + i % 26);
  return line;
}

std::vector<Case> cases() {
  std::string big = longLine(200000);
  std::string exact = longLine(1 << 16);
  // With its line feed this line fills exactly 65536 bytes, so the line feed after it is the first
  // byte of the next block.
  std::string oneShort = longLine((1 << 16) - 1);
  return {
      {"empty input", "", {}},
      {"one line", "SHOW Food ;\n", {"SHOW Food ;"}},
      {"last line without a line feed", "a\nb", {"a", "b"}},
      {"only a line without a line feed", "EXIT ;", {"EXIT ;"}},
      {"empty lines", "\n\n\n", {"", "", ""}},
      {"carriage return kept", "a ;\r\nb ;\r\n\r", {"a ;\r", "b ;\r", "\r"}},
      {"NUL byte kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"line longer than a block", "first\n" + big + "\nlast", {"first", big, "last"}},
      {"line of exactly a block", exact + "\n" + exact, {exact, exact}},
      {"line feed right after a block", oneShort + "\n\nz\n", {oneShort, "", "z"}},
  };
}

TEST(LineReaderTest, ReadsLinesFromAFile) {
  for (const Case& c : cases()) EXPECT_EQ(readThroughFile(c.text), c.lines) << c.what;
}

TEST(LineReaderTest, ReadsLinesFromAPipeInOneWrite) {
  for (const Case& c : cases()) EXPECT_EQ(readThroughPipe({c.text}), c.lines) << c.what;
}

TEST(LineReaderTest, JoinsALineThatArrivesInPieces) {
  // The piece "\nEX" both ends one line and begins the next.
  EXPECT_EQ(readThroughPipe({"SHO", "W Fo", "od ;", "\nEX", "IT ;\n"}),
            (Lines{"SHOW Food ;", "EXIT ;"}));
  EXPECT_EQ(readThroughPipe({"a", "\n", "\n", "b"}), (Lines{"a", "", "b"}));
  std::string big = longLine(300000);
  EXPECT_EQ(readThroughPipe({big.substr(0, 70000), big.substr(70000), "\r\n", "tail"}),
            (Lines{big + "\r", "tail"}));
}

TEST(LineReaderTest, WaitsOnANonBlockingPipeUntilItsEnd) {
  std::string big = longLine(300000);
  EXPECT_EQ(readThroughPipe(
                {"SHO", "W Fo", "od ;", "\n", big.substr(0, 70000), big.substr(70000), "\ntail"},
                /*nonBlocking=*/true),
            (Lines{"SHOW Food ;", big, "tail"}));
}

TEST(LineReaderTest, ReadsNoMoreThanItsLimit) {
  std::string big = longLine(200000);
  // The limit counts bytes, line feeds included. Three bytes are "a\nb", whose last line has no
  // line feed; four also take in the line feed after b, which adds no line.
  EXPECT_EQ(readThroughFile("a\nb\nc\n", 3), (Lines{"a", "b"}));
  EXPECT_EQ(readThroughFile("a\nb\nc\n", 4), (Lines{"a", "b"}));
  EXPECT_EQ(readThroughFile("a\nb\nc\n", 0), Lines{});
  EXPECT_EQ(readThroughFile(big + "\nmore", big.size() + 1), Lines{big});
}

TEST(LineReaderTest, ManyShortLinesAcrossBlockBoundaries) {
  std::string text;
  Lines expected;
  for (int i = 0; i < 30000; ++i) {
    // Lengths vary with i % 13, so line ends fall at changing distances from the block boundaries.
    expected.push_back(std::string(static_cast<std::size_t>(i % 13), 'v') + std::to_string(i));
    text += expected.back() + "\n";
  }
  EXPECT_EQ(readThroughFile(text), expected);
  EXPECT_EQ(readThroughPipe({text.substr(0, 100001), text.substr(100001)}), expected);
}

TEST(LineReaderTest, FlushesTheProgramsOutputBeforeWaitingForInput) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Two bytes fit into the pipe at once, so this test needs no writing thread.
  ASSERT_EQ(::write(fds[1], "x\n", 2), 2);
  ::close(fds[1]);
  LineReader reader(fds[0], true);
  // Output still pending from before is sent off first, so that the capture holds the prompt
  // alone. Nothing in the test flushes the prompt itself: it can be seen only if next() did.
  out().flush();
  testing::internal::CaptureStdout();
  out() << "Enter DBMS Commands: ";
  std::optional<std::string_view> line = reader.next();
  std::string seen = testing::internal::GetCapturedStdout();
  ::close(fds[0]);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "x");
  EXPECT_EQ(seen, "Enter DBMS Commands: ");
}

TEST(LineReaderTest, ReadErrorEndsTheInput) {
  ScratchDirectory directory;
  // A directory can be opened for reading, but read() on it fails. The second call to next()
  // checks that the failure is final.
  int fd = ::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  LineReader reader(fd);
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_FALSE(reader.next().has_value());
  ::close(fd);
}

}  // namespace

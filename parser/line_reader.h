#pragma once

#include <optional>
#include <string>
#include <string_view>

// Reads lines from a file descriptor in large blocks. Each line comes without its line feed; a
// last line without one is read too.
class LineReader {
 public:
  // With `flushOutputFirst`, the program's output is flushed before each read, so that whoever
  // drives us through a pipe sees the prompt before we wait for them.
  explicit LineReader(int fd, bool flushOutputFirst = false)
      : fd_(fd), flushOutputFirst_(flushOutputFirst) {}

  // The next line, valid until the next call; empty at the end of input or on a read error.
  std::optional<std::string_view> next();

 private:
  bool fill();
  int fd_;
  bool flushOutputFirst_;
  bool ended_ = false;
  std::string buffer_;
  std::size_t begin_ = 0;    // start of the unread text
  std::size_t scanned_ = 0;  // unread text before this holds no line feed
};

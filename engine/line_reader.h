#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>

// Where statement lines come from: standard input, a terminal, a replayed file.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line, without its line feed, valid until the next call; empty at the end of input.
  virtual std::optional<std::string_view> next() = 0;
};

// Reads lines from a file descriptor in large blocks. Each line comes without its line feed; a
// last line without one is read too. A descriptor set non-blocking is waited on, not taken for
// the end of its input.
class LineReader : public LineSource {
 public:
  // With `flushOutputFirst`, the program's output is flushed before each read, so that whoever
  // drives us through a pipe sees the prompt before we wait for them.
  // No more than `limit` bytes are read.
  explicit LineReader(int fd, bool flushOutputFirst = false,
                      std::size_t limit = std::numeric_limits<std::size_t>::max())
      : fd_(fd), flushOutputFirst_(flushOutputFirst), left_(limit) {}

  // The next line, valid until the next call; empty at the end of input or on a read error,
  // after which a line the error cut short is not given. A line larger than the memory left is
  // dropped: OutOfMemory (or std::bad_alloc), after which the next call reads past the rest of it
  // and goes on with the line after it.
  std::optional<std::string_view> next() override;
  // The error of the read that ended the input, or 0 when it came to its end.
  int error() const { return error_; }

 private:
  bool fill();
  [[noreturn]] void giveUpLine();
  void dropBuffer();
  void skipRestOfLine();
  long readBlock();
  long readInto(char* data, std::size_t size);
  int fd_;
  bool flushOutputFirst_;
  std::size_t left_;
  bool ended_ = false;
  int error_ = 0;
  bool skipping_ = false;
  std::string buffer_;
  std::size_t begin_ = 0;    // start of the unread text
  std::size_t scanned_ = 0;  // unread text before this holds no line feed
};

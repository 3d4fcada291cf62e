#include "engine/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/failure.h"
#include "base/output.h"
#include "engine/memory_budget.h"

namespace {
constexpr std::size_t kBlockSize = 1 << 16;
// Skipping the rest of a line given up reads through a small block of the stack.
constexpr std::size_t kSkipBlockSize = 1 << 12;
// A buffer grown by a long line is given back once the line has been read.
constexpr std::size_t kKeptCapacity = 4 * kBlockSize;
}  // namespace

std::optional<std::string_view> LineReader::next() {
  if (skipping_) skipRestOfLine();
  while (true) {
    const char* start = buffer_.data() + scanned_;
    if (const void* feed = std::memchr(start, '\n', buffer_.size() - scanned_)) {
      std::size_t end = static_cast<const char*>(feed) - buffer_.data();
      std::string_view line(buffer_.data() + begin_, end - begin_);
      begin_ = scanned_ = end + 1;
      return line;
    }
    scanned_ = buffer_.size();
    if (ended_ || !fill()) {
      ended_ = true;
      if (error_ != 0 || begin_ == buffer_.size()) return std::nullopt;
      std::string_view last(buffer_.data() + begin_, buffer_.size() - begin_);
      begin_ = scanned_ = buffer_.size();
      return last;
    }
  }
}

// Moves the unread text to the front and appends one block; false when nothing more came.
bool LineReader::fill() {
  buffer_.erase(0, begin_);
  scanned_ -= begin_;
  begin_ = 0;
  if (buffer_.capacity() > kKeptCapacity && buffer_.size() < kBlockSize) buffer_.shrink_to_fit();
  if (buffer_.size() + kBlockSize > buffer_.capacity()) {
    // A line that outgrows the memory left is dropped, the rest of it read past on the next call.
    std::size_t capacity = std::max(2 * buffer_.capacity(), buffer_.size() + kBlockSize);
    // The few blocks every line may take come out of the budget's reserve.
    if (capacity > kKeptCapacity && static_cast<double>(capacity) > memoryLeft(machine(), 0))
      giveUpLine();
    skipping_ = true;  // should the reserve fail
    buffer_.reserve(capacity);
    skipping_ = false;
  }
  if (flushOutputFirst_) out().flush();
  return readBlock() > 0;
}

[[noreturn]] void LineReader::giveUpLine() {
  dropBuffer();
  skipping_ = true;
  throw OutOfMemory{};
}

void LineReader::dropBuffer() {
  // A buffer grown by a long line is given back down to a block of the skip's size, which stays,
  // so that reading on after a line given up for want of memory needs none. Shrinking that
  // cannot get its smaller buffer keeps the larger one.
  if (buffer_.capacity() > kKeptCapacity) {
    buffer_.resize(kSkipBlockSize);
    buffer_.shrink_to_fit();
  }
  buffer_.clear();
  begin_ = scanned_ = 0;
}

// Reads on past the line feed that ends a line given up, keeping what follows it. The reading
// itself needs no memory; when even the rest of one block cannot be kept, the input ends as
// unreadable rather than be read wrong.
void LineReader::skipRestOfLine() {
  skipping_ = false;
  dropBuffer();
  char block[kSkipBlockSize];
  while (true) {
    long n = readInto(block, sizeof block);
    if (n <= 0) {
      ended_ = true;
      return;
    }
    if (const void* feed = std::memchr(block, '\n', static_cast<std::size_t>(n))) {
      const char* rest = static_cast<const char*>(feed) + 1;
      std::size_t kept = static_cast<std::size_t>(block + n - rest);
      if (kept > buffer_.capacity()) {
        ended_ = true;
        error_ = ENOMEM;
      } else {
        buffer_.assign(rest, kept);  // within the buffer: no allocation
      }
      return;
    }
  }
}

// Appends up to one block; the count read, as readInto.
long LineReader::readBlock() {
  std::size_t size = buffer_.size();
  buffer_.resize(size + kBlockSize);
  long n = readInto(buffer_.data() + size, kBlockSize);
  buffer_.resize(size + (n > 0 ? static_cast<std::size_t>(n) : 0));
  return n;
}

// Reads up to `size` bytes, no more than the bytes left to read; waits while a non-blocking
// descriptor has nothing yet. The count read: 0 at the end of input, -1 on an error.
long LineReader::readInto(char* data, std::size_t size) {
  std::size_t wanted = std::min(size, left_);
  if (wanted == 0) return 0;
  while (true) {
    ssize_t n = ::read(fd_, data, wanted);
    if (n > 0) left_ -= static_cast<std::size_t>(n);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error_ = errno;
      return -1;
    }
    pollfd ready{fd_, POLLIN, 0};
    ::poll(&ready, 1, -1);
  }
}

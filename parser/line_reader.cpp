/*
 * Splits a descriptor's bytes into lines held in one buffer: next looks for a line feed in the
 * part not yet searched and calls fill for another block when there is none.
 */
#include "parser/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "table/output.h"

namespace {
constexpr std::size_t kBlockSize = 1 << 16;
}

std::optional<std::string_view> LineReader::next() {
  while (true) {
    const char* start = buffer_.data() + scanned_;
    if (const void* feed = std::memchr(start, '\n', buffer_.size() - scanned_)) {
      std::size_t end = static_cast<const char*>(feed) - buffer_.data();
      std::string_view line(buffer_.data() + begin_, end - begin_);
      begin_ = scanned_ = end + 1;
      return line;
    }
    // The next search starts at the new bytes, so a line spanning several blocks is not searched
    // again from its start.
    scanned_ = buffer_.size();
    if (ended_ || !fill()) {
      ended_ = true;
      if (begin_ == buffer_.size()) return std::nullopt;
      std::string_view last(buffer_.data() + begin_, buffer_.size() - begin_);
      begin_ = scanned_ = buffer_.size();
      return last;
    }
  }
}

// Moves the unread text to the front and appends one block; false when nothing more came.
bool LineReader::fill() {
  // Erasing moves the remaining bytes, which is why a line returned earlier does not survive the
  // next call.
  buffer_.erase(0, begin_);
  scanned_ -= begin_;
  begin_ = 0;
  if (flushOutputFirst_) out().flush();
  std::size_t size = buffer_.size();
  buffer_.resize(size + kBlockSize);
  ssize_t n;
  do n = ::read(fd_, buffer_.data() + size, kBlockSize);
  while (n < 0 && errno == EINTR);
  buffer_.resize(size + (n > 0 ? static_cast<std::size_t>(n) : 0));
  return n > 0;
}

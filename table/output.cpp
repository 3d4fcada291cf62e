#include "table/output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

void Output::flush() {
  if (!buffer_.empty()) lastFlushed_ = buffer_.back();
  std::size_t written = 0;
  while (written < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // Standard output that a parent left non-blocking is full for now, not gone: wait for it.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd_, POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (n <= 0) break;  // nobody is reading (EPIPE): drop the text rather than stop the program
    written += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

Output& out() {
  static Output output;
  return output;
}

/*
 * Sends buffered text to a file descriptor, turning control characters into a visible form on the
 * way when that is set. Flushing, partial draining and oversized texts all pass through writeOut,
 * which hands bytes to writeBytes, the one place that calls write on the output descriptor. Bytes
 * whose display depends on what follows stay at the front of the buffer until more text arrives or
 * a flush ends the text.
 */
#include "base/output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/messages.h"
#include "base/platform.h"

void Output::flush() { drain(/*whole=*/true); }

void Output::drain(bool whole) {
  std::size_t kept = writeOut(std::string_view(buffer_.data(), used_), /*ended=*/whole);
  std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(used_ - kept),
            buffer_.begin() + static_cast<std::ptrdiff_t>(used_), buffer_.begin());
  used_ = kept;
}

Output& Output::spill(std::string_view text) {
  // A flush keeps no bytes back, so the buffer is empty here and the << below cannot come back to
  // spill.
  flush();
  if (text.size() <= buffer_.size()) return *this << text;
  writeOut(text, /*ended=*/true);
  return *this;
}

std::size_t Output::writeOut(std::string_view text, bool ended) {
  if (!controlsShown_) {
    writeBytes(text);
    return 0;
  }
  // Gathers the short pieces, so that each does not cost a system call.
  std::array<char, 4096> staged;
  std::size_t count = 0;
  std::size_t kept =
      visible_controls::write(text, *controlsShown_, ended, [&](std::string_view piece) {
        // Staged bytes leave first to keep the order: with 4000 staged, a piece of 200 exceeds the
        // 96 left, so the 4000 are written and the piece starts at 0.
        if (piece.size() > staged.size() - count) {
          writeBytes(std::string_view(staged.data(), count));
          count = 0;
        }
        if (piece.size() > staged.size()) return writeBytes(piece);
        std::copy(piece.begin(), piece.end(), staged.begin() + static_cast<std::ptrdiff_t>(count));
        count += piece.size();
      });
  writeBytes(std::string_view(staged.data(), count));
  return kept;
}

void Output::writeBytes(std::string_view text) {
  // atLineStart() reads this once the buffer is empty; it is set even if the write then fails.
  if (!text.empty()) lastFlushed_ = text.back();
  bytesWritten_ += text.size();
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // Standard output that a parent left non-blocking is full for now, not gone: wait for it.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd_, POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    // Nobody is reading (EPIPE): drop the text rather than stop the program. Any other failure
    // drops it too, but is told once and ends the run with status 1.
    if (n <= 0) {
      if (!failed_ && !(n < 0 && errno == EPIPE)) {
        failed_ = true;
        // A write of 0 bytes sets no errno, hence ENOSPC.
        reportOnStandardError(messages::kOutputUnwritable, n < 0 ? errno : ENOSPC);
      }
      return;
    }
    written += static_cast<std::size_t>(n);
  }
}

void reportOnStandardError(std::string_view what, int error) {
  const char* description = platform::errorDescription(error);
  for (std::string_view text :
       {what, std::string_view(description ? description : "error"), std::string_view("\n")}) {
    while (!text.empty()) {
      ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }
}

Output& out() {
  static Output output;
  return output;
}

#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "base/visible_controls.h"

// Everything the program prints goes through out(): one buffer in front of standard output.
// Nothing reaches the screen until flush(), which the prompt loop calls before it waits for
// input and the program calls before it ends, so a script of a million lines costs no system
// call per line. A large buffer is written out on its own, so a long display streams.
//
// The buffer is part of the output and never grows: printing allocates nothing, so that the want
// of memory can always be told.
class Output {
 public:
  // Writes to `fd`, standard output unless told.
  explicit Output(int fd = 1) : fd_(fd) {}

  Output& operator<<(std::string_view text) {
    if (muted_) return *this;
    if (text.size() > buffer_.size() - used_) return spill(text);
    std::copy(text.begin(), text.end(), buffer_.begin() + used_);
    used_ += text.size();
    if (used_ >= kSpillSize) drain(/*whole=*/false);
    return *this;
  }
  Output& operator<<(char c) { return *this << std::string_view(&c, 1); }
  // REQUIRES: bytes <= kRoom. Where `bytes` may be written in place, then taken by wrote(end),
  // end being where the writing stopped: long runs of short texts are written without a copy
  // or a check each.
  static constexpr std::size_t kRoom = 1 << 14;
  char* room(std::size_t bytes) {
    assert(bytes <= kRoom);
    if (bytes > buffer_.size() - used_) drain(/*whole=*/false);
    return buffer_.data() + used_;
  }
  void wrote(const char* end) {
    if (muted_) return;
    used_ = static_cast<std::size_t>(end - buffer_.data());
    if (used_ >= kSpillSize) drain(/*whole=*/false);
  }
  template <std::integral Number>
  requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) Output& operator<<(
      Number number) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this << std::string_view(digits, end - digits);
  }

  // Writes whatever is buffered to its descriptor. Output that cannot be written is dropped;
  // unless nobody reads it any more, the first such failure is told on standard error.
  void flush();
  // What has been handed to the descriptor so far, written or not.
  std::size_t bytesWritten() const { return bytesWritten_; }
  // True when some output could not be written for another reason than a reader gone away.
  bool failed() const { return failed_; }
  // While muted, whatever is written is dropped: a statement that only describes an
  // evaluation keeps the evaluation's own trace off the screen.
  void setMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }
  // Eager, as at a terminal, what has been written reaches its descriptor before long work
  // starts (beforeLongWork()), so that a person sees the trace of a statement as it runs.
  void setEager(bool eager) { eager_ = eager; }
  void beforeLongWork() {
    if (eager_) flush();
  }
  // At a terminal, the control characters of what is written reach it in their visible form
  // (base/visible_controls.h), for a terminal of that encoding; none: every byte as it stands.
  void setControlsShown(std::optional<visible_controls::Encoding> encoding) {
    controlsShown_ = encoding;
  }
  const std::optional<visible_controls::Encoding>& controlsShown() const { return controlsShown_; }
  // True when nothing has been written yet or the last byte written is an end of line: a
  // prompt printed now starts a line of its own.
  bool atLineStart() const { return (used_ == 0 ? lastFlushed_ : buffer_[used_ - 1]) == '\n'; }

 private:
  static constexpr std::size_t kSpillSize = 1 << 16;
  // A text that does not fit in what is left of the buffer: the buffer goes out, then the text
  // into it, or straight out when it is larger than the whole buffer.
  Output& spill(std::string_view text);
  // Writes the buffer out; unless `whole`, the few bytes at its end that the text after them
  // decides how to show stay in it.
  void drain(bool whole);
  // Writes `text`, its controls shown when asked; answers how many bytes at its end it left
  // for the text after them to decide, none when `ended`.
  std::size_t writeOut(std::string_view text, bool ended);
  void writeBytes(std::string_view bytes);
  int fd_;
  std::array<char, 2 * kSpillSize> buffer_;
  std::size_t used_ = 0;
  char lastFlushed_ = '\n';
  bool failed_ = false;
  std::size_t bytesWritten_ = 0;
  bool muted_ = false;
  bool eager_ = false;
  std::optional<visible_controls::Encoding> controlsShown_;
};

// Writes `what` and the description of `error` as a line on standard error, without allocating.
void reportOnStandardError(std::string_view what, int error);

Output& out();

// Mutes out() for its scope.
class MutedOutput {
 public:
  MutedOutput() : was_(out().muted()) { out().setMuted(true); }
  ~MutedOutput() { out().setMuted(was_); }
  MutedOutput(const MutedOutput&) = delete;
  MutedOutput& operator=(const MutedOutput&) = delete;

 private:
  bool was_;
};

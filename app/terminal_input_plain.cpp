// The terminal's input in a build without a line editor (the WebAssembly build, run by node at
// a terminal): the terminal's own line discipline edits the line, and nothing completes or
// recalls it; each line typed still goes to the history file.
#include <unistd.h>

#include <cerrno>

#include "app/terminal_input.h"
#include "base/cancellation.h"
#include "base/messages.h"
#include "base/output.h"
#include "parser/tokenizer.h"

namespace {

// Reads up to a line feed, which is left out. False at the end of input, or on a read error,
// which is put in `error`.
bool readLine(std::string& line, int& error) {
  line.clear();
  for (char byte;;) {
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) return !line.empty() && error == 0;
    if (byte == '\n') return true;
    line.push_back(byte);
  }
}

}  // namespace

TerminalInput::TerminalInput(const DBEngine& engine, std::string_view prompt,
                             std::optional<std::string> historyPath)
    : engine_(engine), prompt_(prompt) {
  out().setEager(true);
  if (historyPath) historyFile_.emplace(std::move(*historyPath));
}

TerminalInput::~TerminalInput() { out().setEager(false); }

std::optional<std::string_view> TerminalInput::next() {
  while (true) {
    if (!out().atLineStart()) out() << '\n';
    out() << prompt_;
    out().flush();
    if (!readLine(line_, readError_)) {
      out() << '\n';
      if (failed()) {
        out().flush();
        reportOnStandardError(messages::kInputUnreadable, readError_);
      }
      return std::nullopt;
    }
    if (tokenize(line_).empty()) continue;
    if (historyFile_) historyFile_->add(line_);
    cancellation::requested = 0;
    return line_;
  }
}

#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "base/output.h"
#include "engine/line_reader.h"
#include "parser/session.h"

// Piped or redirected input: the prompt before every line, even though nobody reads it, so that
// the output is the same whoever drives us; --quiet leaves it out. Input that cannot be read is
// told on standard error and ends the run as a failure.
class PipedInput : public LineSource {
 public:
  explicit PipedInput(bool prompt = true) : prompt_(prompt) {}
  std::optional<std::string_view> next() override {
    if (prompt_) out() << messages::kPrompt;
    std::optional<std::string_view> line = lines_.next();
    // Input given up for want of memory has been told with the memory message already.
    if (!line && failed() && lines_.error() != ENOMEM)
      reportOnStandardError(messages::kInputUnreadable, lines_.error());
    return line;
  }
  bool failed() const { return lines_.error() != 0; }

 private:
  bool prompt_;
  LineReader lines_{STDIN_FILENO, /*flushOutputFirst=*/true};
};

// -c TEXT: its lines, as a script would give them, without a prompt.
class TextLines : public LineSource {
 public:
  explicit TextLines(std::string_view text) : rest_(text) {}
  std::optional<std::string_view> next() override {
    if (rest_.empty()) return std::nullopt;
    std::size_t end = std::min(rest_.find('\n'), rest_.size());
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(std::min(end + 1, rest_.size()));
    return line;
  }

 private:
  std::string_view rest_;
};

// What a run at a terminal keeps from one statement to the next, and what it makes of what the
// session shows: relations as the terminal wants them (app/terminal_display.h), and each line a
// replay runs followed by its hints and the file and line it came from. The session's observer
// while the run lasts.
class TerminalRun : public SessionObserver {
 public:
  explicit TerminalRun(Session& session) : session_(session) {}
  bool display(const Relation& relation) override;
  void replayed(const std::string& file, std::size_t line, std::string_view text,
                Outcome outcome) override;

  std::size_t line = 0;           // of the statement running, counted from 1; 0 for a FILE
  bool warnedOfUnsaved = false;   // the statement before was an EXIT or Ctrl-D held back
  std::string heldBackSave;       // the statement before was a SAVE of this file, held back
  std::size_t replayedHints = 0;  // of the statement running
  std::size_t linesLeftOut = 0;   // of the statement running: replayed lines whose hints were cut

 private:
  Session& session_;
};

// Runs every line of `input` in the session, and answers the run's exit status: 0 at the end of
// the input or at EXIT, 1 at a fatal error of a piped run. At a terminal a fatal error ends only
// its statement, and its line leaves the command log, as a refused one's does; a cancelled
// statement is undone whole; each statement that changed anything is kept for UNDO ; and its
// hints follow its output. There, the first EXIT or end of input with statements no file holds
// is held back with a warning, and so is a SAVE that would replace statements of its file
// (app/save_guard.h); the second in a row goes ahead. Piped, what a line noticed is told on
// standard error as the settings ask (app/line_notices.h).
// `terminal`: the run at a terminal, or nullptr for a piped one.
int runLines(LineSource& input, Session& session, TerminalRun* terminal);
// Replays each FILE of the command line in order, each as a statement of its own, as runLines
// runs a line. Answers the run's exit status when one of them ends the run.
std::optional<int> runFiles(const std::vector<std::string>& files, Session& session,
                            TerminalRun* terminal);

// One line a person typed, for a host that reads the lines itself (the page), run as runLines
// runs it at a terminal: the run's exit status when it ends the run.
std::optional<int> runTypedLine(std::string_view line, Session& session, TerminalRun& terminal);
// The end of the typed input (Ctrl-D): the exit status, or none when it is held back.
std::optional<int> endTypedInput(Session& session, TerminalRun& terminal);

// Sub-expressions, comparisons and replays are each refused past 1000 levels; all three at once
// need more than the usual 8 MB of stack in a sanitizer build. Raises the main thread's stack
// limit, up to which its stack grows.
void makeRoomForDeepNesting();

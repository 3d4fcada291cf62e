#include "app/prompt_loop.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <variant>

#include "app/hints.h"
#include "app/line_notices.h"
#include "app/save_guard.h"
#include "app/terminal_display.h"
#include "app/terminal_messages.h"
#include "app/view_statements.h"
#include "app/wrapped_text.h"
#include "base/machine.h"
#include "parser/mistakes.h"
#include "parser/notices.h"

namespace {

// A replay explains a screenful of its lines' mistakes, not a million.
constexpr std::size_t kMostReplayedHints = 20;

// `statement`: the line as typed, which a fix mends.
void printHint(const Notice& notice, std::string_view statement) {
  if (!out().atLineStart()) out() << '\n';
  out() << wrapped(hintText(notice, statement) + '\n', windowColumns());
}

// After the statement's own output, a line for each thing it noticed that its author may not
// have meant, then, of a statement that UNDO can take back (`kept`) and that one calls a
// mistake, a line that says how. What strict refused it for goes to standard error, with the
// number of the `line` it was typed on.
void printHints(Session& session, bool kept, std::string_view statement, std::size_t line) {
  std::vector<Notice> noticed =
      tellOnStandardError(session.settings, session.notices().take(), {}, line);
  for (const Notice& notice : noticed) printHint(notice, statement);
  if (kept && std::any_of(noticed.begin(), noticed.end(), offersUndo))
    out() << wrapped(std::string(kUndoNote) + '\n', windowColumns());
}

// A cancelled statement has left nothing behind, which is said once, with where a replay was
// stopped (the innermost); ^C stands on a line of its own, as the terminal no longer echoes it.
void sayCancelled(Session& session) {
  if (!out().atLineStart()) out() << '\n';
  out() << terminal_messages::kInterruptShown;
  for (const Notice& notice : session.notices().take())
    if (const auto* stopped = std::get_if<notice::ReplayStopped>(&notice)) {
      out() << wrapped(terminal_messages::cancelledReplay(stopped->file, stopped->line),
                       windowColumns());
      session.notices().take();
      return;
    }
  out() << terminal_messages::kCancelled;
}

// A typed statement, `quoted` as UNDO will quote it, keeping what its ending keeps.
template <typename Statement>
Outcome runTyped(Session& session, TerminalRun& run, std::string_view quoted, Statement statement) {
  UndoScope undo(session.engine());
  run.replayedHints = run.linesLeftOut = 0;
  Outcome outcome = statement();
  if (run.linesLeftOut > 0)
    out() << wrapped(terminal_messages::hintsLeftOut(run.linesLeftOut), windowColumns());
  bool kept = undo.finish(outcome, quoted);
  if (outcome == Outcome::kCancelled) {
    sayCancelled(session);
    return outcome;
  }
  printHints(session, kept, quoted, run.line);
  return outcome;
}

// After each line of a replay at a terminal, its hints and the file and line it came from;
// where the replay stopped after them.
void sayWhereReplayed(Session& session, TerminalRun& run, const std::string& file, std::size_t line,
                      std::string_view text, Outcome outcome) {
  std::vector<Notice> noticed =
      tellOnStandardError(session.settings, session.notices().take(), file, line);
  auto stopped = std::find_if(noticed.begin(), noticed.end(), [](const Notice& notice) {
    return std::holds_alternative<notice::ReplayStopped>(notice);
  });
  bool told = outcome != Outcome::kDone || stopped != noticed.begin();
  if (run.replayedHints >= kMostReplayedHints && stopped == noticed.end()) {
    run.linesLeftOut += noticed.empty() ? 0 : 1;
    return;
  }
  for (auto notice = noticed.begin(); notice != stopped; ++notice) printHint(*notice, text);
  run.replayedHints += static_cast<std::size_t>(stopped - noticed.begin());
  if (told) {
    if (!out().atLineStart()) out() << '\n';
    out() << terminal_messages::replayedAt(file, line);
  }
  for (auto notice = stopped; notice != noticed.end(); ++notice) printHint(*notice, {});
}

// EXIT ; or Ctrl-D with statements that no SAVE has written: the first is held back, with how
// many and how to keep them; the second in a row leaves.
bool holdBackLeaving(Session& session, TerminalRun& run) {
  std::size_t unsaved = session.engine().history().unsaved();
  if (unsaved == 0 || run.warnedOfUnsaved) return false;
  run.warnedOfUnsaved = true;
  if (!out().atLineStart()) out() << '\n';
  out() << wrapped(terminal_messages::unsavedStatements(unsaved), windowColumns());
  return true;
}

// SAVE NAME ; typed where it would replace statements of NAME.txt: the first is held back,
// with what it would replace; a SAVE of the same file again, next, writes.
bool holdBackSave(Session& session, TerminalRun& run, std::string_view line) {
  std::string repeated = std::exchange(run.heldBackSave, {});
  std::optional<Replacing> replacing = saveWouldReplace(session, line);
  if (!replacing || repeated == replacing->file) return false;
  run.heldBackSave = replacing->file;
  out() << wrapped(replacing->warning, windowColumns());
  return true;
}

// One statement of the run, its time after it when TIMER ON ; asks.
template <typename Statement>
Outcome runStatement(Session& session, TerminalRun* run, std::string_view quoted,
                     Statement statement) {
  // The clock is read only where TIMER ON ; can be in force: a piped load would spend a
  // noticeable part of its time reading it.
  bool timed = session.settings.timer || session.mode() != SessionMode::kPiped;
  auto started = timed ? machine().now() : std::chrono::steady_clock::time_point{};
  session.waited = {};
  Outcome outcome = run ? runTyped(session, *run, quoted, statement) : statement();
  if (session.settings.timer) {
    if (!out().atLineStart()) out() << '\n';
    out() << timeTaken(machine().now() - started - session.waited,
                       session.waited != std::chrono::steady_clock::duration{});
  }
  return outcome;
}

// The exit status when the statement's outcome ends the run.
std::optional<int> statusAfter(Outcome outcome, Session& session, TerminalRun* run) {
  if (outcome == Outcome::kExit && !(run && holdBackLeaving(session, *run))) return 0;
  if (run && outcome != Outcome::kExit) run->warnedOfUnsaved = false;
  if (outcome == Outcome::kFatal && !run) return 1;
  return std::nullopt;
}

}  // namespace

bool TerminalRun::display(const Relation& relation) {
  showAtTerminal(session_, relation);
  return true;
}

void TerminalRun::replayed(const std::string& file, std::size_t line, std::string_view text,
                           Outcome outcome) {
  sayWhereReplayed(session_, *this, file, line, text, outcome);
}

int runLines(LineSource& input, Session& session, TerminalRun* terminal) {
  std::size_t number = 0;
  while (true) {
    std::optional<std::string_view> line = nextLine(input);
    if (!line) {
      if (terminal && holdBackLeaving(session, *terminal)) continue;  // Ctrl-D
      return 0;
    }
    ++number;
    if (terminal) terminal->line = number;
    Outcome outcome = runStatement(session, terminal, *line, [&] {
      return terminal && holdBackSave(session, *terminal, *line) ? Outcome::kRejected
                                                                 : runLine(session, *line);
    });
    if (!terminal) tellOnStandardError(session.settings, session.notices().take(), {}, number);
    if (std::optional<int> status = statusAfter(outcome, session, terminal)) return *status;
  }
}

std::optional<int> runFiles(const std::vector<std::string>& files, Session& session,
                            TerminalRun* terminal) {
  for (const std::string& path : files) {
    Outcome outcome =
        runStatement(session, terminal, path, [&] { return runReplay(session, path); });
    if (!terminal) tellOnStandardError(session.settings, session.notices().take(), path, 0);
    if (outcome == Outcome::kExit) return 0;
    if (outcome == Outcome::kFatal && !terminal) return 1;
  }
  return std::nullopt;
}

std::optional<int> runTypedLine(std::string_view line, Session& session, TerminalRun& terminal) {
  Outcome outcome = runStatement(session, &terminal, line, [&] { return runLine(session, line); });
  return statusAfter(outcome, session, &terminal);
}

std::optional<int> endTypedInput(Session& session, TerminalRun& terminal) {
  if (holdBackLeaving(session, terminal)) return std::nullopt;
  return 0;
}

void makeRoomForDeepNesting() {
  constexpr rlim_t kStackBytes = rlim_t{64} << 20;
  rlimit limit;
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kStackBytes)
    return;
  limit.rlim_cur = std::min(kStackBytes, limit.rlim_max);  // RLIM_INFINITY is the largest
  setrlimit(RLIMIT_STACK, &limit);
}

#pragma once

#include <chrono>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "base/output.h"
#include "base/scoped_value.h"
#include "engine/db_engine.h"
#include "engine/line_reader.h"
#include "parser/notices.h"
#include "parser/plan.h"
#include "parser/replay.h"
#include "parser/statement_form.h"
#include "parser/tokenizer.h"
#include "table/display_modes.h"

class Session;

// A statement of the terminal's own (HELP ; and the like): never logged, never saved, read only
// where the session allows it. The handler gets the tokens after its word, ";" included, and
// fails as any statement does (base/failure.h).
struct TerminalStatement {
  std::string_view word;
  void (*handler)(TokenList tokens, Session& session);
  StatementForm form;
};

// What the terminal's statements set for the statements after them. Plain fields, each with
// its default; a setting is added here.
struct Settings {
  // How SHOW and the trace show a relation.
  DisplayMode mode = DisplayMode::kColumns;
  // The statement echo, the condition trace and the relations a selection combines.
  bool trace = true;
  // At a terminal the trace shows a screenful of each relation's tuples unless TRACE FULL ;.
  bool traceFull = false;
  // Each statement's wall time after it.
  bool timer = false;
  // At a terminal, a display taller than the window goes through the pager.
  bool pager = true;
  // A line whose notices hold a mistake (parser/mistakes.h) is refused: taken back, unlogged.
  bool strict = false;
  // A piped run's notices go to standard error, each with its file and line.
  bool warnings = false;
};

// How many tuples a screen shows of a relation in the trace, a node's value or a difference.
inline constexpr std::size_t kScreenfulOfTuples = 20;

// Who reads the statements: a script piped in, the same with the terminal's own statements
// (-x), or a person at a terminal, for whom notices are kept and SAVE ; and OPEN ; are refused
// rather than take ";" for the name.
enum class SessionMode { kPiped, kExtended, kTerminal };

// What the program around a session hears of it. Every hook does nothing unless overridden.
class SessionObserver {
 public:
  virtual ~SessionObserver() = default;
  // The tokens of every line before it is logged or runs, replayed lines too, but a line of
  // INSERT that parser/commands.h's literalInsert reads, which runs untokenized.
  virtual void lineRead(const TokenList& /*tokens*/) {}
  // After each line a replay has run, but one that was cancelled: the file, the line's number,
  // its text and how it ended.
  virtual void replayed(const std::string& /*file*/, std::size_t /*line*/,
                        std::string_view /*text*/, Outcome /*outcome*/) {}
  // Each expression's tree, once evaluated.
  virtual void evaluated(const PlanNode& /*tree*/) {}
  // Shows `relation` its own way (a terminal's window and pager), or answers false to leave it
  // to the session.
  virtual bool display(const Relation& /*relation*/) { return false; }
};

// Everything a statement needs beyond its tokens, owned by the run and handed to every
// statement, replayed ones too.
class Session {
 public:
  // REQUIRES: `engine` and the table outlive the session.
  explicit Session(DBEngine& engine, SessionMode mode = SessionMode::kPiped,
                   std::span<const TerminalStatement> terminalStatements = {})
      : engine_(engine),
        mode_(mode),
        notices_(mode == SessionMode::kTerminal),
        terminalStatements_(terminalStatements) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  DBEngine& engine() { return engine_; }
  const DBEngine& engine() const { return engine_; }
  SessionMode mode() const { return mode_; }
  bool atTerminal() const { return mode_ == SessionMode::kTerminal; }
  // Where notices go; nothing is recorded but at a terminal, or after recordNotices().
  Notices& notices() { return notices_; }
  // Notices are recorded from now on (--strict and -W judge and tell them in a piped run too).
  void recordNotices() { notices_ = Notices(true); }
  // The files OPEN is replaying.
  ReplayStack& replays() { return replays_; }
  const ReplayStack& replays() const { return replays_; }
  // The terminal statement whose word is `word`, when terminal statements are allowed; nullptr
  // otherwise.
  const TerminalStatement* terminalStatement(std::string_view word) const;
  // Every terminal statement, allowed here or not.
  std::span<const TerminalStatement> terminalStatements() const { return terminalStatements_; }

  SessionObserver& observer() { return *observer_; }
  // `observer` hears the session while the returned scope lives; the one before, after it.
  [[nodiscard]] ScopedValue<SessionObserver*> observedBy(SessionObserver& observer) {
    return {observer_, &observer};
  }

  // Shows a relation in the display mode in force: the observer's way, else on out() in
  // `frame`.
  void display(const Relation& relation);
  // Shows a relation of the trace when the trace is on: at a terminal its first screenful of
  // tuples and how many more unless TRACE FULL ; asks for all.
  void trace(const Relation& relation);

  Settings settings;
  DisplayFrame frame;
  // How long the statement running has waited on a person (a pager being read): TIMER ON ;
  // leaves it out.
  std::chrono::steady_clock::duration waited{};
  // The lines that strict has refused.
  std::size_t refusedLines = 0;
  // A result with duplicates has been noticed (notice::DuplicatesKept), which is done once.
  bool duplicatesNoticed = false;

 private:
  static SessionObserver unobserved_;
  DBEngine& engine_;
  SessionMode mode_;
  Notices notices_;
  ReplayStack replays_;
  std::span<const TerminalStatement> terminalStatements_;
  SessionObserver* observer_ = &unobserved_;
};

// The one place a statement's failure, out of memory included, becomes its outcome; main runs
// what comes before and after the statements through it too. The failure's message is printed,
// or given to `message` when there is one.
template <typename Work>
Outcome asStatement(Work work, std::string* message = nullptr) {
  auto report = [&](const StatementFailure& failure) {
    if (message != nullptr)
      *message = failure.message();
    else
      out() << failure.message();
    return failure.kind();
  };
  try {
    work();
    return Outcome::kDone;
  } catch (const StatementFailure& failure) {
    return report(failure);
  } catch (const std::bad_alloc&) {
    return report(OutOfMemory());
  }
}

// The statement boundary: logs `line`, tokenizes it and dispatches it in the session, and
// answers how it ended. Whatever ends a statement early is caught here alone, out of memory
// included; its message is printed and the caller decides what follows. Under strict, a line
// whose notices hold a mistake is taken back and answers kRejected, a fatal one too, unless it
// was cancelled or ran out of memory; its notices wait for the caller as any line's do.
Outcome runLine(Session& session, std::string_view line);
// The same, with the message of a failure given to `failure` instead of printed.
Outcome runLine(Session& session, std::string_view line, std::string& failure);
// Replays the file at `path`, as given, as OPEN replays a save file, as one statement: a FILE
// of the command line. Answers how it ended.
Outcome runReplay(Session& session, const std::string& path);
// The next line of `lines`, empty at the end of its input. A line that cannot be read for want
// of memory is refused as a statement is, with its message, and the line after it is read.
std::optional<std::string_view> nextLine(LineSource& lines);

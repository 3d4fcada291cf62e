#include "app/terminal_input.h"

#include <histedit.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

#include "app/completion.h"
#include "app/terminal_display.h"
#include "app/terminal_messages.h"
#include "app/typed_text.h"
#include "base/cancellation.h"
#include "base/messages.h"
#include "base/output.h"
#include "parser/tokenizer.h"

namespace {

// The keys that move by a word as xterm, tmux and VTE send them (Ctrl and Alt with Left and
// Right), and Alt-b and Alt-f; bound once each, so none inserts the tail of its sequence.
constexpr std::array<std::pair<const char*, const char*>, 6> kWordKeys{{
    {"\033[1;5D", "ed-prev-word"},
    {"\033[1;3D", "ed-prev-word"},
    {"\033b", "ed-prev-word"},
    {"\033[1;5C", "em-next-word"},
    {"\033[1;3C", "em-next-word"},
    {"\033f", "em-next-word"},
}};

// Ctrl-C reaches us as SIGINT; the read that it interrupts hands this key to the editor, which
// has it bound to dropLine.
constexpr wchar_t kInterruptKey = L'\003';

volatile std::sig_atomic_t interruptPending = 0;
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t continuePending = 0;

termios modesAtStart;
bool haveModesAtStart = false;
struct sigaction interruptAtStart;

void requestCancel(int) { cancellation::requested = 1; }

void noteSignal(int number) {
  if (number == SIGINT) interruptPending = 1;
  if (number == SIGWINCH) resizePending = 1;
  if (number == SIGCONT) continuePending = 1;
}

// The handler is reset to the default on entry, so the raised signal ends the program as it
// would have, only not with the terminal left in the editor's modes.
void endWithTerminalRestored(int number) {
  if (haveModesAtStart) tcsetattr(STDIN_FILENO, TCSANOW, &modesAtStart);
  raise(number);
}

struct SignalUse {
  int number;
  void (*handler)(int);
};
constexpr std::array<SignalUse, 6> kEditingSignals{{
    {SIGINT, noteSignal},
    {SIGWINCH, noteSignal},
    {SIGCONT, noteSignal},
    {SIGHUP, endWithTerminalRestored},
    {SIGTERM, endWithTerminalRestored},
    {SIGQUIT, endWithTerminalRestored},
}};

// The handlers of the time the editor waits for a key. None restarts the interrupted read, so
// that readCharacter sees each signal at once.
class EditingSignals {
 public:
  EditingSignals() {
    interruptPending = 0;
    resizePending = 0;
    continuePending = 0;
    for (std::size_t i = 0; i < kEditingSignals.size(); ++i) {
      const SignalUse& use = kEditingSignals[i];
      sigaction(use.number, nullptr, &saved_[i]);
      // A signal the program was started to ignore (nohup) stays ignored.
      if (use.handler == endWithTerminalRestored && saved_[i].sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = use.handler;
      action.sa_flags = use.handler == endWithTerminalRestored ? SA_RESETHAND : 0;
      sigemptyset(&action.sa_mask);
      sigaction(use.number, &action, nullptr);
    }
  }
  ~EditingSignals() {
    for (std::size_t i = 0; i < kEditingSignals.size(); ++i)
      sigaction(kEditingSignals[i].number, &saved_[i], nullptr);
  }
  EditingSignals(const EditingSignals&) = delete;
  EditingSignals& operator=(const EditingSignals&) = delete;

 private:
  std::array<struct sigaction, kEditingSignals.size()> saved_;
};

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// While a statement runs the terminal reads in its own line mode, which is where keys typed
// ahead wait. It echoes no ^C wherever the output happens to stand: the prompt loop writes it on
// a line of its own. Nor is Ctrl-D its end of file, which it would keep as no byte at all and
// the editor would never see: it waits as the byte it is. While a line is edited, the modes are
// as they were.
void useStatementModes(bool running) {
  termios modes;
  if (!haveModesAtStart || tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  modes.c_cc[VEOF] = running ? _POSIX_VDISABLE : modesAtStart.c_cc[VEOF];
  if (!running) modes.c_lflag |= modesAtStart.c_lflag & ECHOCTL;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

// The terminal's encoding is how keys are decoded and characters drawn. A locale that names
// none (C, POSIX, or none set at all) is taken to mean UTF-8, what terminals send today.
void useTerminalEncoding() {
  const char* name = std::setlocale(LC_CTYPE, "");
  if (name == nullptr || std::strchr(name, '.') == nullptr) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

TerminalInput::TerminalInput(const DBEngine& engine, std::string_view prompt,
                             std::optional<std::string> historyPath)
    : engine_(engine), prompt_(prompt) {
  // A statement's trace reaches the screen before its long work, not after it.
  out().setEager(true);
  haveModesAtStart = tcgetattr(STDIN_FILENO, &modesAtStart) == 0;
  useTerminalEncoding();
  editor_ = el_init("relsh", stdin, stdout, stdout);
  if (editor_ == nullptr) throw std::bad_alloc();
  if (historyPath) historyFile_ = HistoryFile::at(std::move(*historyPath));
  if (historyFile_)
    for (std::string& line : historyFile_->lines()) recalled_.add(std::move(line));

  // No settings file is read (el_source is never called): the keys are these on every machine.
  el_set(editor_, EL_CLIENTDATA, this);
  el_set(editor_, EL_EDITOR, "emacs");
  el_set(editor_, EL_SIGNAL, 0);
  el_set(editor_, EL_PROMPT, &TerminalInput::promptText);
  // Wide, as the editor holds the line: a byte standing for itself survives Up and Down.
  el_wset(editor_, EL_HIST, &RecalledLines::access, &recalled_);
  el_set(editor_, EL_GETCFN, &TerminalInput::readCharacter);
  // The wide form keeps these names as given; the narrow one copies them and never frees them.
  el_wset(editor_, EL_ADDFN, L"relsh-complete", L"Complete a word, relation or column name",
          &TerminalInput::completeWord);
  el_set(editor_, EL_BIND, "^I", "relsh-complete", static_cast<const char*>(nullptr));
  el_wset(editor_, EL_ADDFN, L"relsh-drop-line", L"Drop the line and prompt again",
          &TerminalInput::dropLine);
  el_set(editor_, EL_BIND, "^C", "relsh-drop-line", static_cast<const char*>(nullptr));
  for (const auto& [keys, action] : kWordKeys)
    el_set(editor_, EL_BIND, keys, action, static_cast<const char*>(nullptr));

  // Outside the editor a Ctrl-C never ends the program and all that it holds: it asks the
  // running statement to stop. Not restarted, so that a write to a slow terminal gives way.
  // Each line returned lowers the flag first, so one pressed between statements does nothing.
  struct sigaction cancel {};
  cancel.sa_handler = requestCancel;
  sigemptyset(&cancel.sa_mask);
  sigaction(SIGINT, &cancel, &interruptAtStart);
}

TerminalInput::~TerminalInput() {
  out().setEager(false);
  // The editor would put the terminal's modes back discarding what was typed after the last
  // line, which is the shell's: told that it edits no more, it leaves them to us.
  el_set(editor_, EL_EDITMODE, 0);
  el_end(editor_);
  if (haveModesAtStart) tcsetattr(STDIN_FILENO, TCSADRAIN, &modesAtStart);
  sigaction(SIGINT, &interruptAtStart, nullptr);
}

std::optional<std::string_view> TerminalInput::next() {
  while (true) {
    // The editor draws from the first column: a message without an end of line gets one.
    if (!out().atLineStart()) out() << '\n';
    out().flush();
    lineDropped_ = false;
    int count = 0;
    const wchar_t* text;
    useStatementModes(false);
    {
      EditingSignals editing;
      text = el_wgets(editor_, &count);
    }
    useStatementModes(true);
    if (text == nullptr || count <= 0) {
      out() << '\n';  // the editor echoed ^D; the shell's prompt gets a line of its own
      if (failed()) {
        out().flush();
        reportOnStandardError(messages::kInputUnreadable, readError_);
      }
      return std::nullopt;
    }
    if (lineDropped_) continue;
    std::wstring_view typed(text, static_cast<std::size_t>(count));
    if (typed.ends_with(L'\n')) typed.remove_suffix(1);
    line_ = narrow(typed);
    if (tokenize(line_).empty()) continue;  // a fresh prompt and nothing else
    if (!remember()) continue;
    cancellation::requested = 0;
    return line_;
  }
}

bool TerminalInput::remember() {
  recalled_.add(line_);
  if (!historyFile_) return true;
  cancellation::requested = 0;  // only a Ctrl-C pressed from now on ends the wait for the lock
  HistoryFile::Added added = historyFile_->add(line_);
  if (added == HistoryFile::Added::kInterrupted) out() << terminal_messages::kInterruptShown;
  if (added == HistoryFile::Added::kLocked || added == HistoryFile::Added::kInterrupted) {
    out().flush();
    std::fputs(terminal_messages::historyLocked(historyFile_->path()).c_str(), stderr);
  }
  return added != HistoryFile::Added::kInterrupted;
}

TerminalInput& TerminalInput::of(editline* el) {
  void* self = nullptr;
  el_get(el, EL_CLIENTDATA, &self);
  return *static_cast<TerminalInput*>(self);
}

char* TerminalInput::promptText(editline* el) { return of(el).prompt_.data(); }

// Completes the word before the cursor as far as its candidates agree, in their case; a single
// candidate at the end of the line gets a blank after it. When Tab cannot add anything, the
// candidates are listed below the line, in columns that fit the window.
unsigned char TerminalInput::completeWord(editline* el, int) {
  const LineInfoW* line = el_wline(el);
  const wchar_t* start = line->cursor;
  while (start != line->buffer && !isBlank(start[-1])) --start;
  std::wstring_view prefix(start, static_cast<std::size_t>(line->cursor - start));
  auto text = [](const wchar_t* from, const wchar_t* to) {
    return narrow(std::wstring_view(from, static_cast<std::size_t>(to - from)));
  };
  std::vector<std::string> candidates =
      completionsFor(text(line->buffer, start), narrow(prefix), text(line->cursor, line->lastchar),
                     of(el).engine_.relations());
  if (candidates.empty()) return CC_ERROR;

  if (std::optional<std::string> completed =
          completedWord(candidates, narrow(prefix), line->cursor == line->lastchar)) {
    el_deletestr(el, static_cast<int>(prefix.size()));  // `sh` gives way to SHOW
    return el_winsertstr(el, widen(*completed).c_str()) == 0 ? CC_REFRESH : CC_ERROR;
  }
  if (candidates.size() == 1) return CC_NORM;

  int columns = 80, rows = 24;
  el_get(el, EL_GETTC, "co", &columns, static_cast<void*>(nullptr));
  el_get(el, EL_GETTC, "li", &rows, static_cast<void*>(nullptr));
  // The line being edited and the listing's last line stay in sight.
  std::string listing = candidateColumns(candidates, static_cast<std::size_t>(columns),
                                         static_cast<std::size_t>(std::max(rows - 3, 1)));
  // The editor's own stream, flushed before it redraws.
  std::fputc('\n', stdout);
  std::fputs(visible_controls::shown(listing, terminalEncoding()).c_str(), stdout);
  return CC_REDISPLAY;
}

// Ctrl-C: the line stays on the screen with ^C after it, as typed so far, and a fresh prompt
// follows below it.
unsigned char TerminalInput::dropLine(editline* el, int) {
  of(el).lineDropped_ = true;
  const LineInfoW* line = el_wline(el);
  el_cursor(el, static_cast<int>(line->lastchar - line->cursor));
  el_insertstr(el, "^C");
  el_push(el, "\n");  // ends the line as Enter does, below all of it
  return CC_REFRESH;
}

// Reads one key from the terminal, decoding it in the terminal's encoding, and acts on the
// signals that interrupt the wait.
int TerminalInput::readCharacter(editline* el, wchar_t* character) {
  KeyDecoder& decoder = of(el).decoder_;
  while (true) {
    if (interruptPending) {
      interruptPending = 0;
      *character = kInterruptKey;
      return 1;
    }
    if (resizePending) {  // takes effect as the line is next drawn
      resizePending = 0;
      el_resize(el);
    }
    if (continuePending) {  // back from Ctrl-Z: the shell has had the terminal in its modes
      continuePending = 0;
      el_set(el, EL_PREP_TERM, 0);
      el_set(el, EL_PREP_TERM, 1);
      el_set(el, EL_REFRESH);
    }
    if (std::optional<wchar_t> decoded = decoder.next()) {
      *character = *decoded;
      return 1;
    }
    char byte;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 0) {
      std::optional<wchar_t> unfinished = decoder.next(/*ended=*/true);
      if (!unfinished) return 0;
      *character = *unfinished;
      return 1;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      of(el).readError_ = errno;
      return -1;
    }
    decoder.add(byte);
  }
}

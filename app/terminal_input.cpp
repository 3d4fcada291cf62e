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
#include <cwchar>
#include <limits>
#include <new>

#include "table/output.h"

namespace {

constexpr std::array<std::string_view, 21> kStatementWords{
    "CREATE", "TABLE",   "INSERT", "INTO",  "VALUES", "FROM",    "RELATION",
    "UPDATE", "SET",     "DELETE", "SHOW",  "OPEN",   "SAVE",    "CLOSE",
    "EXIT",   "PRIMARY", "KEY",    "WHERE", "select", "project", "rename",
};

// Ctrl-C reaches us as SIGINT; the read that it interrupts hands this key to the editor, which
// has it bound to dropLine.
constexpr wchar_t kInterruptKey = L'\003';

volatile std::sig_atomic_t interruptPending = 0;
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t continuePending = 0;

termios modesAtStart;
bool haveModesAtStart = false;
struct sigaction interruptAtStart;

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

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

TerminalInput::TerminalInput(const DBEngine& engine, std::string_view prompt)
    : engine_(engine), prompt_(prompt) {
  haveModesAtStart = tcgetattr(STDIN_FILENO, &modesAtStart) == 0;
  // The editor decodes keys and draws characters in the terminal's own encoding.
  std::setlocale(LC_CTYPE, "");
  editor_ = el_init("relsh", stdin, stdout, stdout);
  history_ = history_init();
  if (editor_ == nullptr || history_ == nullptr) throw std::bad_alloc();
  HistEvent event;
  ::history(history_, &event, H_SETSIZE, std::numeric_limits<int>::max());
  ::history(history_, &event, H_SETUNIQUE, 1);

  // No settings file is read (el_source is never called): the keys are these on every machine.
  el_set(editor_, EL_CLIENTDATA, this);
  el_set(editor_, EL_EDITOR, "emacs");
  el_set(editor_, EL_SIGNAL, 0);
  el_set(editor_, EL_PROMPT, &TerminalInput::promptText);
  el_set(editor_, EL_HIST, ::history, history_);
  el_set(editor_, EL_GETCFN, &TerminalInput::readCharacter);
  // The wide form keeps these names as given; the narrow one copies them and never frees them.
  el_wset(editor_, EL_ADDFN, L"relsh-complete", L"Complete a statement word or relation name",
          &TerminalInput::completeWord);
  el_set(editor_, EL_BIND, "^I", "relsh-complete", static_cast<const char*>(nullptr));
  el_wset(editor_, EL_ADDFN, L"relsh-drop-line", L"Drop the line and prompt again",
          &TerminalInput::dropLine);
  el_set(editor_, EL_BIND, "^C", "relsh-drop-line", static_cast<const char*>(nullptr));

  // Between prompts a Ctrl-C must not end the program and all that it holds.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &interruptAtStart);
}

TerminalInput::~TerminalInput() {
  el_end(editor_);  // puts the terminal's modes back
  history_end(history_);
  sigaction(SIGINT, &interruptAtStart, nullptr);
}

std::optional<std::string_view> TerminalInput::next() {
  while (true) {
    out().flush();
    lineDropped_ = false;
    int count = 0;
    const char* text;
    {
      EditingSignals editing;
      text = el_gets(editor_, &count);
    }
    if (text == nullptr || count <= 0) {
      out() << '\n';  // the editor echoed ^D; the shell's prompt gets a line of its own
      return std::nullopt;
    }
    if (lineDropped_) continue;
    line_.assign(text);
    if (!line_.empty() && line_.back() == '\n') line_.pop_back();
    if (line_.find_first_not_of(" \t\v\f\r") != std::string::npos) {
      HistEvent event;
      ::history(history_, &event, H_ENTER, line_.c_str());
    }
    return line_;
  }
}

std::vector<std::string> TerminalInput::completions(std::string_view prefix) const {
  std::vector<std::string> words;
  for (std::string_view word : kStatementWords)
    if (word.starts_with(prefix)) words.emplace_back(word);
  for (std::string& name : engine_.relationNames())
    if (!name.empty() && name.starts_with(prefix)) words.push_back(std::move(name));
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

TerminalInput& TerminalInput::of(editline* el) {
  void* self = nullptr;
  el_get(el, EL_CLIENTDATA, &self);
  return *static_cast<TerminalInput*>(self);
}

char* TerminalInput::promptText(editline* el) { return of(el).prompt_.data(); }

// Completes the word before the cursor as far as its candidates agree; a single candidate at
// the end of the line gets a blank after it. When Tab cannot add anything, the candidates are
// listed below the line.
unsigned char TerminalInput::completeWord(editline* el, int) {
  const LineInfo* line = el_line(el);
  const char* start = line->cursor;
  while (start != line->buffer && !isBlank(start[-1])) --start;
  std::string_view prefix(start, line->cursor - start);
  std::vector<std::string> candidates = of(el).completions(prefix);
  if (candidates.empty()) return CC_ERROR;

  // Sorted, all candidates share what the first and the last share.
  const std::string& first = candidates.front();
  const std::string& last = candidates.back();
  std::size_t shared =
      std::mismatch(first.begin(), first.end(), last.begin(), last.end()).first - first.begin();
  std::string insertion = first.substr(prefix.size(), shared - prefix.size());
  if (candidates.size() == 1 && line->cursor == line->lastchar) insertion += ' ';
  if (!insertion.empty()) return el_insertstr(el, insertion.c_str()) == 0 ? CC_REFRESH : CC_ERROR;
  if (candidates.size() == 1) return CC_NORM;

  std::string listing = "\n";
  for (const std::string& candidate : candidates) listing.append(candidate).append("  ");
  listing.back() = '\n';
  std::fputs(listing.c_str(), stdout);  // the editor's own stream, flushed before it redraws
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
  std::mbstate_t state{};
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
    char byte;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    wchar_t decoded;
    std::size_t used = std::mbrtowc(&decoded, &byte, 1, &state);
    if (used == static_cast<std::size_t>(-2)) continue;  // a character of several bytes
    if (used == static_cast<std::size_t>(-1)) {          // no character: dropped
      state = std::mbstate_t{};
      continue;
    }
    *character = decoded;
    return 1;
  }
}

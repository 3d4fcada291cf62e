// The page's entry. The engine runs in a Web Worker, and the page's terminal edits each line
// itself: it hands the worker every line typed, as a terminal run would read it, and asks what
// Tab offers. Whatever the run prints goes to standard output, which the worker shows.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "app/completion.h"
#include "app/demo_tables.h"
#include "app/prompt_loop.h"
#include "app/terminal_display.h"
#include "app/terminal_messages.h"
#include "app/terminal_statements.h"
#include "base/messages.h"
#include "base/output.h"
#include "base/platform.h"
#include "engine/db_engine.h"
#include "parser/session.h"

namespace {

// The run of the page, which lasts as long as the worker: a terminal's.
struct PageRun {
  DBEngine engine;
  Session session{engine, SessionMode::kTerminal, terminalStatements()};
  TerminalRun terminal{session};
  ScopedValue<SessionObserver*> observed = session.observedBy(terminal);
  std::string answer;  // the last text handed to the page
};

PageRun& page() {
  static PageRun& run = *new PageRun;
  return run;
}

// What the page reads after every call: the output so far, ending at the start of a line, where
// the page draws its prompt.
void handOver() {
  if (!out().atLineStart()) out() << '\n';
  out().flush();
}

// A run that ended answers its exit status; one that goes on, -1.
int statusOf(std::optional<int> status) { return status ? *status : -1; }

// A call of the page's, through the statement boundary: memory that runs out outside a statement
// is told as within one, and never ends the worker.
template <typename Work>
int asPageStatement(Work work) {
  int status = -1;
  asStatement([&] { status = work(); });
  handOver();
  return status;
}

}  // namespace

extern "C" {

// The run's start in a window of `columns` by `rows`: the demonstration tables and their
// product, shown as a table, and the banner.
EMSCRIPTEN_KEEPALIVE void relsh_start(int columns, int rows) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  platform::setPageWindow(
      {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns)});
  asPageStatement([] {
    PageRun& run = page();
    Session& session = run.session;
    session.settings.mode = DisplayMode::kTable;
    session.settings.pager = false;  // the page scrolls back instead
    session.frame = outputFrame();
    out().setEager(true);
    session.display(seedDemonstrationTables(run.engine));
    out() << terminal_messages::kBanner;
    return -1;
  });
}

EMSCRIPTEN_KEEPALIVE void relsh_resize(int columns, int rows) {
  platform::setPageWindow(
      {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns)});
}

// Runs one typed line; -1 while the run goes on, else its exit status.
EMSCRIPTEN_KEEPALIVE int relsh_line(const char* line) {
  return asPageStatement([line] {
    PageRun& run = page();
    return statusOf(runTypedLine(line, run.session, run.terminal));
  });
}

// Ctrl-D on an empty line: -1 when held back for unsaved statements, else the exit status.
EMSCRIPTEN_KEEPALIVE int relsh_end() {
  return asPageStatement([] {
    PageRun& run = page();
    return statusOf(endTypedInput(run.session, run.terminal));
  });
}

// The statements that no SAVE has written, for the page's warning before it is left.
EMSCRIPTEN_KEEPALIVE int relsh_unsaved() {
  return static_cast<int>(page().engine.history().unsaved());
}

// What Tab does with the word `prefix` before the cursor: "=TEXT" puts TEXT in its place, "?"
// and a listing of the candidates shows them below the line, "" does nothing.
EMSCRIPTEN_KEEPALIVE const char* relsh_complete(const char* before, const char* prefix,
                                                const char* after) {
  PageRun& run = page();
  run.answer.clear();
  std::vector<std::string> candidates =
      completionsFor(before, prefix, after, run.engine.relations());
  if (candidates.empty()) return run.answer.c_str();
  if (std::optional<std::string> completed = completedWord(candidates, prefix, *after == '\0'))
    run.answer = '=' + *completed;
  else if (candidates.size() > 1)
    run.answer =
        '?' + candidateColumns(
                  candidates, windowColumns(),
                  std::max<std::size_t>(platform::terminalWindow(STDOUT_FILENO).rows, 4) - 3);
  return run.answer.c_str();
}

// The texts the page shows itself: the prompt, and what a cancelled statement left.
EMSCRIPTEN_KEEPALIVE const char* relsh_prompt() { return messages::kPrompt.data(); }
EMSCRIPTEN_KEEPALIVE const char* relsh_cancelled() { return terminal_messages::kCancelled.data(); }
}

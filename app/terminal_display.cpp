#include "app/terminal_display.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/machine.h"
#include "base/output.h"

namespace {

bool utf8Environment() {
  locale_t environment = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (environment == locale_t{}) return false;
  bool utf8 = std::strcmp(nl_langinfo_l(CODESET, environment), "UTF-8") == 0;
  freelocale(environment);
  return utf8;
}

winsize window() {
  winsize size{};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return winsize{};
  return size;
}

std::string pagerCommand() {
  const char* chosen = std::getenv("PAGER");
  return chosen != nullptr && *chosen != '\0' ? chosen : "less -FRX";
}

// Writes the display into the pager's standard input and waits for the pager to end. False
// when there was no pager to take it (the shell could not find the command).
bool throughPager(const Relation& relation, DisplayMode mode, const DisplayFrame& frame) {
  out().flush();
  FILE* pipe = ::popen(pagerCommand().c_str(), "w");
  if (pipe == nullptr) return false;
  // Closed however the display ends, a cancelled one too: the pager then shows what it got.
  struct Closer {
    FILE* pipe;
    ~Closer() {
      if (pipe != nullptr) ::pclose(pipe);
    }
  } closer{pipe};
  Output sink(::fileno(pipe));
  render(relation, mode, frame, sink);
  sink.flush();
  int status = ::pclose(pipe);
  closer.pipe = nullptr;
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

}  // namespace

DisplayFrame outputFrame() {
  static const bool boxDrawing = utf8Environment();
  return DisplayFrame{windowColumns(), boxDrawing};
}

std::size_t windowColumns() { return window().ws_col; }

void showAtTerminal(Session& session, const Relation& relation) {
  DisplayMode mode = session.settings.mode;
  DisplayFrame frame = outputFrame();
  std::size_t rows = window().ws_row;
  bool tall = rows > 0 && renderedLines(relation, mode) >= rows;
  if (session.settings.pager && mode != DisplayMode::kColumns && tall) {
    auto started = machine().now();
    bool paged = throughPager(relation, mode, frame);
    session.waited += machine().now() - started;
    if (paged) return;
  }
  render(relation, mode, frame, out());
}

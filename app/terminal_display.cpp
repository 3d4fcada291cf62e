#include "app/terminal_display.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/machine.h"
#include "base/output.h"
#include "base/platform.h"

namespace {

// The encoding the locale of the environment names: "UTF-8", "ANSI_X3.4-1968" for C and
// POSIX, which name none, "ISO-8859-1" and the like; empty when it names no locale there is.
std::string environmentEncoding() {
  locale_t environment = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (environment == locale_t{}) return {};
  std::string encoding = nl_langinfo_l(CODESET, environment);
  freelocale(environment);
  return encoding;
}

bool utf8Environment() { return environmentEncoding() == "UTF-8"; }

platform::WindowSize window() { return platform::terminalWindow(STDOUT_FILENO); }

std::string pagerCommand() {
  const char* chosen = std::getenv("PAGER");
  return chosen != nullptr && *chosen != '\0' ? chosen : "less -FRX";
}

// The pager's command through the shell, reading the other end of a pipe of ours. It starts
// with every signal at its default action and none blocked: what we ignore (SIGPIPE) or hold
// back is ours, and the pipelines of a $PAGER would otherwise print "Broken pipe".
class Pager {
 public:
  explicit Pager(const std::string& command) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const char* arguments[] = {"sh", "-c", command.c_str(), nullptr};
    bool started = ::posix_spawn(&pid_, "/bin/sh", &actions, &attributes,
                                 const_cast<char* const*>(arguments), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (started)
      input_ = ends[1];
    else
      ::close(ends[1]);
  }
  // Closed however the display ends, a cancelled one too: the pager then shows what it got.
  ~Pager() { finish(); }
  Pager(const Pager&) = delete;
  Pager& operator=(const Pager&) = delete;

  int input() const { return input_; }
  // Ends the pager's input and waits for it to end; false when the shell could not find it.
  bool finish() {
    if (input_ < 0) return false;
    ::close(input_);
    input_ = -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// Writes the display into the pager's standard input and waits for the pager to end. False
// when there was no pager to take it (the shell could not find the command).
bool throughPager(const Relation& relation, DisplayMode mode, const DisplayFrame& frame) {
  out().flush();
  Pager pager(pagerCommand());
  if (pager.input() < 0) return false;
  Output sink(pager.input());
  sink.setControlsShown(out().controlsShown());
  render(relation, mode, frame, sink);
  sink.flush();
  return pager.finish();
}

}  // namespace

DisplayFrame outputFrame() {
  static const bool boxDrawing = utf8Environment();
  return DisplayFrame{windowColumns(), boxDrawing};
}

std::size_t windowColumns() { return window().columns; }

visible_controls::Encoding terminalEncoding() {
  // As the keys are read: a locale that names no encoding is taken to mean UTF-8. Only one
  // that names another makes every byte from 0x80 to 0x9F a control.
  static const bool eightBit = [] {
    std::string encoding = environmentEncoding();
    return !encoding.empty() && encoding != "UTF-8" && encoding != "ANSI_X3.4-1968";
  }();
  return eightBit ? visible_controls::Encoding::kBytes : visible_controls::Encoding::kUtf8;
}

void showAtTerminal(Session& session, const Relation& relation) {
  DisplayMode mode = session.settings.mode;
  DisplayFrame frame = outputFrame();
  std::size_t rows = window().rows;
  bool tall = rows > 0 && renderedLines(relation, mode) >= rows;
  if (session.settings.pager && mode != DisplayMode::kColumns && tall) {
    auto started = machine().now();
    bool paged = throughPager(relation, mode, frame);
    session.waited += machine().now() - started;
    if (paged) return;
  }
  render(relation, mode, frame, out());
}

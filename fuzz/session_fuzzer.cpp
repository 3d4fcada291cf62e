// libFuzzer over whole runs of the program. Each input is what a parent pipes into the
// program's standard input: the program's own prompt loop reads it, with its own line reader, and
// replays the files it SAVEs and OPENs, with no cut on the number of OPENs or statements. A session
// that runs past libFuzzer's -timeout is a finding: that is how replays without end show. Half the
// inputs come through a non-blocking pipe, in pieces, as from a parent that set O_NONBLOCK; the
// session must still read all of it.
//
// The cuts, each at a statement boundary, end a session whose work is asked for, not a fault:
// one that holds more than kSessionBytes (the language doubles a relation or the command log in
// one line); one whose INSERTs may have added more than kSessionInserts tuples in all (INSERT
// adds to every relation of its name, and a SAVE and an OPEN of what was saved double both the
// lines and those relations); one that has run kSessionLines lines, replayed ones included (an
// OPEN of files that OPEN what they saved asks for more lines each time, without end); one that
// has written kSessionOutput bytes; and SAVE or OPEN of a name outside the scratch directory.
//
// A typed line that runs more lines than it asked for is a finding: itself, and each line of each
// file that it or a line it replays OPENs, as the file stands when OPEN reads it. A replay that
// reads more than its file held, such as one fed by its own SAVE, runs past that.

#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "app/demo_tables.h"
#include "app/prompt_loop.h"
#include "base/output.h"
#include "engine/db_engine.h"
#include "fuzz/harness.h"
#include "parser/session.h"
#include "parser/tokenizer.h"

namespace {

// A session that doubles its command log reaches this in a few seconds; a replay without end,
// whose every SAVE rewrites an ever longer file, runs past the timeout long before.
constexpr std::size_t kSessionBytes = 128u << 20;
constexpr std::size_t kSessionLines = 10'000;
constexpr std::size_t kSessionOutput = 64u << 20;
constexpr std::size_t kSessionInserts = 300'000;
constexpr int kPieces = 4;

struct SessionOver {};
bool exitSeen = false;
std::size_t linesRun = 0;      // in this session, replayed ones included
std::size_t linesTyped = 0;    // of the typed line now running, its replays' included
std::size_t linesAsked = 0;    // that the typed line now running asked for
std::size_t outputBefore = 0;  // written before the session began
std::size_t inserts = 0;       // at most, by the INSERTs run so far

// Feeds the input to the pipe in pieces, yielding between them, so that the reader finds the
// pipe empty now and then. Learns whether all of it went in.
class Feeder {
 public:
  Feeder(std::string_view input, int fd) : thread_([this, input, fd] { feed(input, fd); }) {}
  ~Feeder() { finish(); }
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;
  bool fedAll() {
    finish();
    return fedAll_;
  }

 private:
  void finish() {
    if (thread_.joinable()) thread_.join();
  }
  void feed(std::string_view input, int fd) {
    std::size_t piece = input.size() / kPieces + 1;
    while (!input.empty()) {
      ssize_t n = ::write(fd, input.data(), std::min(piece, input.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the session stopped reading
      input.remove_prefix(static_cast<std::size_t>(n));
      std::this_thread::yield();
    }
    fedAll_ = input.empty();
    ::close(fd);
  }

  bool fedAll_ = false;
  std::thread thread_;
};

void restoreStandardInput() {
  int devNull = ::open("/dev/null", O_RDONLY);
  ::dup2(devNull, STDIN_FILENO);
  ::close(devNull);
}

// The piped input, cut once the session has run its share of lines.
class BoundedInput : public LineSource {
 public:
  std::optional<std::string_view> next() override {
    if (linesRun >= kSessionLines) throw SessionOver{};
    linesTyped = 0;
    linesAsked = 1;
    return input_.next();
  }

 private:
  PipedInput input_;
};

// The lines of the file at `path` as it stands, a last one without a line feed too; none when it
// cannot be read.
std::size_t linesOf(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::size_t lines = 0;
  int last = '\n';
  for (int c; (c = std::getc(file)) != EOF; last = c) lines += c == '\n';
  std::fclose(file);
  return lines + (last != '\n');
}

// Every line of the session, replayed ones too, before it runs.
void watch(const TokenList& tokens, const DBEngine& engine) {
  if (__sanitizer_get_current_allocated_bytes() > kSessionBytes) throw SessionOver{};
  if (++linesRun > kSessionLines || out().bytesWritten() - outputBefore > kSessionOutput)
    throw SessionOver{};
  if (++linesTyped > linesAsked) {
    std::fprintf(stderr,
                 "relsh_session_fuzz: a typed line ran more than the %zu lines it asked for\n",
                 linesAsked);
    std::abort();
  }
  if (tokens.size() < 2 || tokens.back() != ";") return;
  std::string_view word = tokens.front();
  if (word == "INSERT" && (inserts += engine.relations().size()) > kSessionInserts)
    throw SessionOver{};
  if (word == "EXIT") exitSeen = true;
  if ((word == "OPEN" || word == "SAVE") && harness::leavesScratchDirectory(tokens[1]))
    throw SessionOver{};
  if (word == "OPEN") linesAsked += linesOf(std::string(tokens[1]) + ".txt");
}

struct LineWatch : SessionObserver {
  explicit LineWatch(const DBEngine& engine) : engine(engine) {}
  void lineRead(const TokenList& tokens) override { watch(tokens, engine); }
  const DBEngine& engine;
};

// A run as main makes it of piped input, from an empty database.
int runProgram() {
  DBEngine engine;
  seedDemonstrationTables(engine).display();
  Session session(engine);
  LineWatch lines(engine);
  auto observed = session.observedBy(lines);
  linesRun = linesTyped = linesAsked = inserts = 0;
  outputBefore = out().bytesWritten();
  BoundedInput input;
  return runLines(input, session, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness::setUp("relsh-session-fuzz");
  makeRoomForDeepNesting();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return 0;
  bool nonBlocking = size % 2 == 1;
  if (nonBlocking) ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  ::dup2(ends[0], STDIN_FILENO);
  ::close(ends[0]);
  exitSeen = false;
  int status = 0;
  bool over = false;
  {
    Feeder feeder(input, ends[1]);
    try {
      status = runProgram();
    } catch (const SessionOver&) {
      over = true;
    }
    int unread = 0;
    ::ioctl(STDIN_FILENO, FIONREAD, &unread);
    restoreStandardInput();  // a feeder still writing learns that no one reads
    // Only EXIT, a fatal error or a cut end a session before its input does.
    if (!feeder.fedAll() || unread > 0) {
      if (!over && !exitSeen && status == 0) {
        std::fprintf(stderr, "relsh_session_fuzz: the session ended with %d bytes unread%s\n",
                     unread, nonBlocking ? " from a non-blocking pipe" : "");
        std::abort();
      }
    }
  }
  out().flush();
  harness::emptyScratchDirectory();
  return 0;
}

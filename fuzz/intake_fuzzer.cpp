// libFuzzer over the statement intake. Each input is one session: its lines are fed to runLine()
// in a session around a fresh engine holding the demonstration tables, in a scratch working
// directory that is emptied after every input. The errors that end the program only abandon their
// statement here, so a session goes on past them.
//
// Some sessions ask for work without end through the language itself: "INSERT INTO X VALUES
// FROM RELATION X ;" doubles X on every line, and each SAVE + OPEN pair doubles the command
// log. Those are cut short (SessionOver) at a statement boundary; what is left to libFuzzer as a
// finding is a crash, a sanitizer report, a single statement that hangs, or more statements than
// the input could ever produce.

#include <sanitizer/allocator_interface.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/demo_tables.h"
#include "app/hints.h"
#include "base/output.h"
#include "engine/db_engine.h"
#include "fuzz/harness.h"
#include "parser/session.h"
#include "parser/tokenizer.h"

namespace {

// A session stops once it holds more than kSessionBytes or has run for kSessionTime; both are
// small enough that no single statement after that point, working on what the session holds,
// comes near libFuzzer's -timeout.
constexpr std::size_t kSessionBytes = 64u << 20;
constexpr auto kSessionTime = std::chrono::seconds(1);
// Each OPEN replays at most the log so far, so a session of L lines and at most this many
// OPENs runs at most L << kMaxOpens statements.
constexpr int kMaxOpens = 3;

struct SessionOver {};

struct Bounds {
  std::size_t lines = 0;
  std::size_t statements = 0;
  int opens = 0;
  std::chrono::steady_clock::time_point start;
};
Bounds bounds;

bool endsWithSemicolon(const TokenList& tokens) { return !tokens.empty() && tokens.back() == ";"; }

// Every line of the session, replayed ones too, before it runs.
void checkBounds(const TokenList& tokens) {
  if (++bounds.statements > bounds.lines << kMaxOpens) {
    std::fprintf(stderr, "relsh_fuzz: %zu statements from a session of %zu lines\n",
                 bounds.statements, bounds.lines);
    std::abort();
  }
  if (std::chrono::steady_clock::now() - bounds.start > kSessionTime ||
      __sanitizer_get_current_allocated_bytes() > kSessionBytes)
    throw SessionOver{};
  if (!endsWithSemicolon(tokens)) return;
  std::string_view word = tokens.front();
  if (word == "EXIT") throw SessionOver{};  // the program ends here
  if (word == "OPEN" && ++bounds.opens > kMaxOpens) throw SessionOver{};
  if ((word == "OPEN" || word == "SAVE") && harness::leavesScratchDirectory(tokens[1]))
    throw SessionOver{};
}

struct BoundsWatch : SessionObserver {
  void lineRead(const TokenList& tokens) override { checkBounds(tokens); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness::setUp("relsh-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  bounds = Bounds{};
  bounds.lines = 1;
  for (char c : input) bounds.lines += c == '\n';
  bounds.start = std::chrono::steady_clock::now();
  {
    DBEngine engine;
    seedDemonstrationTables(engine).display();
    // As at a terminal, with the notices of each line worded as its hints, their fixes mended.
    Session session(engine, SessionMode::kTerminal);
    BoundsWatch watch;
    auto observed = session.observedBy(watch);
    try {
      while (true) {
        std::size_t feed = input.find('\n');
        // As at a terminal, a fatal error ends its statement and the session goes on.
        std::string_view line = input.substr(0, feed);
        runLine(session, line);
        for (const Notice& notice : session.notices().take()) out() << hintText(notice, line);
        if (feed == std::string_view::npos) break;
        input.remove_prefix(feed + 1);
        if (input.empty()) break;  // as at the prompt: a last line feed ends the input
      }
    } catch (const SessionOver&) {
    }
  }
  out().flush();
  harness::emptyScratchDirectory();
  return 0;
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/notices.h"
#include "engine/stack.h"
#include "parser/commands.h"
#include "parser/expression.h"
#include "parser/line_reader.h"
#include "table/failure.h"
#include "table/messages.h"
#include "table/output.h"

namespace {

TokenList withoutFirst(const TokenList& tokens) { return tokens.after(1); }

void warnAboutExtraTokens(const TokenList& tokens, std::size_t allowed) {
  if (tokens.size() > allowed) out() << messages::syntaxError();
}

std::string saveFileName(std::string_view name) { return std::string(name) + ".txt"; }

// A file's identity twice over: its device and inode, and its path with every link resolved.
struct FileIdentity {
  std::pair<dev_t, ino_t> id{};
  std::string path;
  bool sameFile(const FileIdentity& other) const { return id == other.id || path == other.path; }
};

std::string resolvedPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

// The files being replayed, innermost last. A file that opens itself, directly or through
// others, under any name, is refused instead of replayed without end; the path catches it too
// when a SAVE in the replay has put a new file in its place.
std::vector<FileIdentity> replays;
// Each replay runs inside the one that opened it; a chain of distinct files is refused at this
// depth rather than left to run out of stack.
constexpr std::size_t kMaxNestedReplays = 1000;

bool beingReplayed(const FileIdentity& file) {
  return std::any_of(replays.begin(), replays.end(),
                     [&](const FileIdentity& replay) { return replay.sameFile(file); });
}

class OpenFile {
 public:
  explicit OpenFile(const std::string& path) {
    if (path.find('\0') != std::string::npos) return;  // would open another file than the one named
    // Only a regular file is a save file. O_NONBLOCK keeps a FIFO from blocking the open; it
    // changes nothing for a regular file.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status;
    if (fd_ >= 0 && (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode))) close();
    if (fd_ < 0) return;
    identity_ = {{status.st_dev, status.st_ino}, resolvedPath(path)};
    size_ = static_cast<std::size_t>(status.st_size);
  }
  ~OpenFile() {
    if (registered_) replays.pop_back();
    close();
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool readable() const { return fd_ >= 0; }
  // False when the same file is already being replayed.
  bool startReplay() {
    if (beingReplayed(identity_)) return false;
    replays.push_back(identity_);
    return registered_ = true;
  }
  int fd() const { return fd_; }
  std::size_t size() const { return size_; }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  FileIdentity identity_;
  std::size_t size_ = 0;
  bool registered_ = false;
};

// The replay of `path` ended at its line `at`; `lines` holds the lines after it.
void noticeReplayStopped(const std::string& path, std::size_t at, LineReader& lines) {
  if (!notices().enabled()) return;
  std::size_t after = 0;
  while (lines.next()) ++after;
  notices().report(Notice::Cause::kReplayStopped,
                   {path, std::to_string(at), std::to_string(after)});
}

}  // namespace

// show -> NAME ... | expression
TokenList showCMD(TokenList tokens, Session& session) {
  DBEngine& engine = session.engine();
  if (const Relation* stored = engine.findRelation(tokens.front())) {
    // SHOW R + S ; shows R alone.
    if (notices().enabled())
      noticeUnread("SHOW " + std::string(tokens.front()), 1, tokens.size(),
                   [&](std::size_t k) { return tokens[k]; });
    stored->display();
    return withoutFirst(tokens);
  }
  TokenReader reader(tokens);
  expression(reader, engine).display();
  return tokens;
}

// save -> NAME ";"
TokenList saveCMD(TokenList tokens, Session& session) {
  DBEngine& engine = session.engine();
  warnAboutExtraTokens(tokens, 2);
  if (!engine.save(tokens.front()))
    throw StatementRejected(messages::saveFailed(saveFileName(tokens.front())));
  return withoutFirst(tokens);
}

// open -> NAME ";": replays each line of NAME.txt as if it were typed. A replayed line that ends
// more than itself (a fatal error, a cancellation, EXIT) ends the OPEN too, already reported.
TokenList openCMD(TokenList tokens, Session& session) {
  warnAboutExtraTokens(tokens, 2);
  std::string path = saveFileName(tokens.front());
  OpenFile file(path);
  if (!file.readable()) throw StatementRejected(messages::openUnreadable(path));
  if (!file.startReplay()) throw StatementRejected(messages::openAlreadyOpen(path));
  if (replays.size() > kMaxNestedReplays)
    throw StatementRejected(messages::openNestsTooDeep(path, kMaxNestedReplays));
  if (stackRunningLow())
    throw StatementRejected(messages::openNestsTooDeep(path, replays.size() - 1));
  // Only what the file held when it was opened: a SAVE in the replay that writes the file in
  // place must not feed the replay its own output.
  LineReader lines(file.fd(), /*flushOutputFirst=*/false, file.size());
  std::size_t replayed = 0;
  while (std::optional<std::string_view> line = nextLine(lines)) {
    ++replayed;
    Outcome outcome = runLine(session, *line);
    if (outcome == Outcome::kFatal || outcome == Outcome::kCancelled)
      noticeReplayStopped(path, replayed, lines);
    if (endsEnclosingStatement(outcome)) throw StatementFailure(outcome);
  }
  // A read that failed is no end of the file: what was replayed stays, and the rest is missed.
  if (lines.error() != 0) throw StatementRejected(messages::openUnreadable(path));
  return tokens;
}

// close -> NAME [ TOKEN ] ";"
TokenList closeCMD(TokenList tokens, Session& session) {
  DBEngine& engine = session.engine();
  warnAboutExtraTokens(tokens, 3);
  engine.deleteRelation(tokens.front());
  return withoutFirst(tokens);
}

TokenList exitCMD(TokenList, Session&) { throw ExitRequested{}; }

#include "parser/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>

#include "base/failure.h"
#include "base/messages.h"
#include "base/stack.h"
#include "engine/line_reader.h"
#include "parser/notices.h"
#include "parser/session.h"

bool ReplayStack::contains(const FileIdentity& file) const {
  return std::any_of(files_.begin(), files_.end(),
                     [&](const FileIdentity& replayed) { return replayed.sameFile(file); });
}

void ReplayStack::push(FileIdentity file) {
  constexpr std::size_t kMostRemembered = 1000;
  if (replayed_.size() < kMostRemembered && !replayedBefore(file)) replayed_.push_back(file);
  files_.push_back(std::move(file));
  ++started_;
}

void ReplayStack::ranWhole(std::size_t logLines) {
  constexpr std::size_t kMostRemembered = 1000;
  if (ranWhole_.size() < kMostRemembered) ranWhole_.emplace_back(files_.back(), logLines);
}

bool ReplayStack::stillStands(const FileIdentity& file, std::size_t logLines) const {
  return std::any_of(ranWhole_.begin(), ranWhole_.end(), [&](const auto& ran) {
    return ran.first.sameFile(file) && ran.second <= logLines;
  });
}

bool ReplayStack::replayedBefore(const FileIdentity& file) const {
  return std::any_of(replayed_.begin(), replayed_.end(),
                     [&](const FileIdentity& replayed) { return replayed.sameFile(file); });
}

namespace {

std::string resolvedPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat status;
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &status) != 0)
    return std::nullopt;
  return FileIdentity{{status.st_dev, status.st_ino}, resolvedPath(path)};
}

namespace {

// A save file open for its replay, on the stack of replays while it is.
class OpenFile {
 public:
  OpenFile(const std::string& path, ReplayStack& replays) : replays_(replays) {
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
    if (registered_) replays_.pop();
    close();
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool readable() const { return fd_ >= 0; }
  // False when the same file is already being replayed.
  bool startReplay() {
    if (replays_.contains(identity_)) return false;
    replays_.push(identity_);
    return registered_ = true;
  }
  int fd() const { return fd_; }
  std::size_t size() const { return size_; }
  // True when this run has replayed the file whole and its statements still stand.
  bool stillStands(std::size_t logLines) const { return replays_.stillStands(identity_, logLines); }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  ReplayStack& replays_;
  int fd_ = -1;
  FileIdentity identity_;
  std::size_t size_ = 0;
  bool registered_ = false;
};

// The replay of `path` ended at its line `at`; `lines` holds the lines after it.
notice::ReplayStopped replayStopped(const std::string& path, std::size_t at, LineReader& lines) {
  std::size_t after = 0;
  while (lines.next()) ++after;
  return {path, at, after};
}

void startReplay(const std::string& path, OpenFile& file, const ReplayStack& replays) {
  if (!file.readable()) throw StatementRejected(messages::openUnreadable(path));
  if (!file.startReplay()) throw StatementRejected(messages::openAlreadyOpen(path));
  if (replays.depth() > ReplayStack::kMaxNested)
    throw StatementRejected(messages::openNestsTooDeep(path, ReplayStack::kMaxNested));
  if (stackRunningLow())
    throw StatementRejected(messages::openNestsTooDeep(path, replays.depth() - 1));
}

// At a terminal, what the outermost replay made: its lines and the relations stored since the
// catalogue had `slots` slots, the first few by name.
void noticeOpened(const std::string& path, std::size_t lines, std::size_t slots, Session& session) {
  constexpr std::size_t kMostNamed = 8;
  const Catalogue& catalogue = session.engine().relations();
  notice::Opened opened{path, lines, {}, 0};
  std::set<std::string_view> seen;
  for (std::size_t slot = slots; slot < catalogue.slotCount(); ++slot) {
    const std::string& name = catalogue.at(slot).tableName();
    if (catalogue.countOf(name) == 0 || !seen.insert(name).second) continue;
    if (opened.made.size() < kMostNamed)
      opened.made.push_back(name);
    else
      ++opened.madeMore;
  }
  session.notices().report([&] { return std::move(opened); });
}

}  // namespace

void replay(const std::string& path, Session& session) {
  OpenFile file(path, session.replays());
  bool again = file.readable() && file.stillStands(session.engine().commands().size());
  startReplay(path, file, session.replays());
  if (again) {
    session.notices().report([&] { return notice::ReplayedAgain{path}; });
    // Strict refuses it before it stores anything a second time.
    if (session.settings.strict) return;
  }
  // Only what the file held when it was opened: a SAVE in the replay that writes the file in
  // place must not feed the replay its own output.
  LineReader lines(file.fd(), /*flushOutputFirst=*/false, file.size());
  bool outermost = session.replays().depth() == 1;
  if (outermost) session.engine().markFromFile();
  std::size_t slots = session.engine().relations().slotCount();
  std::size_t replayed = 0;
  while (std::optional<std::string_view> line = nextLine(lines)) {
    ++replayed;
    Outcome outcome = runLine(session, *line);
    if (outcome == Outcome::kFatal || outcome == Outcome::kCancelled) {
      // Counting the lines after it reads past this one.
      std::string text(*line);
      session.notices().report([&] { return replayStopped(path, replayed, lines); });
      if (outcome == Outcome::kFatal) session.observer().replayed(path, replayed, text, outcome);
      throw StatementFailure(outcome);
    }
    session.observer().replayed(path, replayed, *line, outcome);
    if (endsEnclosingStatement(outcome)) throw StatementFailure(outcome);
  }
  // A read that failed is no end of the file: what was replayed stays, and the rest is missed.
  if (lines.error() != 0) throw StatementRejected(messages::openUnreadable(path));
  session.replays().ranWhole(session.engine().commands().size());
  if (outermost && session.atTerminal()) noticeOpened(path, replayed, slots, session);
}

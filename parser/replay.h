#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Session;

// A file's identity twice over: its device and inode, and its path with every link resolved.
struct FileIdentity {
  std::pair<dev_t, ino_t> id{};
  std::string path;
  bool sameFile(const FileIdentity& other) const { return id == other.id || path == other.path; }
};

// The files a session is replaying, innermost last. A file that opens itself, directly or
// through others, under any name, is refused instead of replayed without end; the path catches
// it too when a SAVE in the replay has put a new file in its place.
class ReplayStack {
 public:
  // Each replay runs inside the one that opened it; a chain of distinct files is refused at
  // this depth rather than left to run out of stack.
  static constexpr std::size_t kMaxNested = 1000;

  std::size_t depth() const { return files_.size(); }
  bool contains(const FileIdentity& file) const;
  void push(FileIdentity file);
  void pop() { files_.pop_back(); }
  // True when the file has been replayed in this run, under any name.
  bool replayedBefore(const FileIdentity& file) const;
  // How many replays have started in this run.
  std::size_t started() const { return started_; }
  // The innermost replay has run whole, leaving the command log `logLines` long.
  void ranWhole(std::size_t logLines);
  // True when the file has been replayed whole in this run and nothing has taken the log back
  // past the end of that replay since: its statements still stand, now `logLines` long.
  bool stillStands(const FileIdentity& file, std::size_t logLines) const;

 private:
  std::vector<FileIdentity> files_;
  std::vector<FileIdentity> replayed_;  // each file once, the first thousand
  std::vector<std::pair<FileIdentity, std::size_t>> ranWhole_;  // and the log's end after it
  std::size_t started_ = 0;
};

// The identity of the file at `path`, when there is one.
std::optional<FileIdentity> identityOf(const std::string& path);

// Replays each line of the save file at `path` in the session, as if it were typed. Rejects
// the statement, having run nothing, when the file is no regular file that can be read, is
// being replayed already, or nests too deep. A replayed line that ends more than itself (a
// fatal error, a cancellation, EXIT) ends the replay the same way, already reported, and
// notices where it stopped. A read that fails rejects the statement, keeping what was replayed.
// What the outermost replay makes, the file holds: its statement is not unsaved; at a
// terminal, the end of the outermost replay is noticed with what it made (notice::Opened).
void replay(const std::string& path, Session& session);

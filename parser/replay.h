#pragma once

#include <sys/types.h>

#include <cstddef>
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
  void push(FileIdentity file) { files_.push_back(std::move(file)); }
  void pop() { files_.pop_back(); }

 private:
  std::vector<FileIdentity> files_;
};

// Replays each line of the save file at `path` in the session, as if it were typed. Rejects
// the statement, having run nothing, when the file is no regular file that can be read, is
// being replayed already, or nests too deep. A replayed line that ends more than itself (a
// fatal error, a cancellation, EXIT) ends the replay the same way, already reported, and
// notices where it stopped. A read that fails rejects the statement, keeping what was replayed.
void replay(const std::string& path, Session& session);

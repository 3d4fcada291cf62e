#pragma once

#include <string>
#include <string_view>

// Replaces a file whole or not at all: the text goes to a temporary file in the same
// directory, which is flushed to disk and renamed over the target only when complete. A file
// left uncommitted, or one whose writing failed, leaves the target exactly as it was.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(std::string_view text);
  // True when the target now holds exactly what was written.
  bool commit();

 private:
  bool flushBuffer();
  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  bool failed_ = false;
  std::string buffer_;
};

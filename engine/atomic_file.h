#pragma once

#include <signal.h>

#include <array>
#include <string>
#include <string_view>

// Replaces a file whole or not at all: the text goes to a temporary file in the same
// directory, which is flushed to disk and renamed over the target only when complete. A file
// left uncommitted, or one whose writing failed, leaves the target exactly as it was.
//
// Renaming would change what the target is when it has other links, another owner or group,
// or stands in a directory we may not write: then the complete text is written beside it first
// (where the directory allows) and copied into the target in place, which keeps its owner, mode
// and links. Only a regular file is ever written; a device, FIFO, socket or directory is refused.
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
  // While the file is being written, a signal that ends the program removes the temporary
  // file first.
  class EndingSignals {
   public:
    EndingSignals();
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

   private:
    std::array<struct sigaction, 5> saved_;
    std::array<bool, 5> taken_{};
  };

  bool flushBuffer();
  bool openTemporary();
  bool replaceByRename();
  bool copyIntoTarget();
  bool writeIntoTarget(std::string_view text);
  void forgetTemporary(bool remove);

  EndingSignals signals_;  // first in, last out: the handlers outlive the temporary file
  std::string path_;
  std::string tempPath_;
  int fd_ = -1;        // the temporary file
  int targetFd_ = -1;  // the target, when it is written in place
  bool failed_ = false;
  bool inPlace_ = false;  // the target is written in place, not replaced
  std::string buffer_;
};

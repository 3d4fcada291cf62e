#pragma once

#include <limits.h>
#include <signal.h>
#include <sys/types.h>

#include <array>
#include <bitset>
#include <string>
#include <string_view>

// Replaces a file whole or not at all: the text goes to a temporary file in the same
// directory, which is flushed to disk and renamed over the target only when complete. A file
// left uncommitted, or one whose writing failed, leaves the target exactly as it was; no
// temporary file outlives the object, whatever fails or is thrown.
//
// Renaming would change what the target is when it has other links, another owner or group,
// or stands in a directory we may not write: then the complete text is written beside it first
// (where the directory allows) and copied into the target in place, which keeps its owner, mode
// and links. Until that copy has landed the target's earlier content stands beside it too (or,
// in a directory we may not write, in memory), and is put back when the copy fails; when even
// that fails, torn() says what the target lost and where its earlier content is. Only a regular
// file is ever written; a device, FIFO, socket or directory is refused.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);

  void write(std::string_view text);
  // True when the target now holds exactly what was written.
  bool commit();
  // After a commit that failed: empty when the target holds its earlier content whole, else
  // what it lost, as a line for the person who saved.
  const std::string& torn() const { return torn_; }

 private:
  // While the object lives, a signal that would end the program removes the temporary file
  // first and then ends it as it would have.
  class EndingSignals {
   public:
    EndingSignals();
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

   private:
    std::array<struct sigaction, NSIG> saved_;
    std::bitset<NSIG> taken_;
  };

  // A descriptor closed with its owner.
  class Descriptor {
   public:
    Descriptor() = default;
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(int fd);
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    bool close();  // false when closing reported an error

   private:
    int fd_ = -1;
  };

  // The temporary file beside the target, removed with its owner unless kept; its name is
  // known to the signal handler for exactly as long as the file may exist. Locked (flock) while
  // open, which tells a file a live write holds from one a killed write left.
  class Temporary {
   public:
    Temporary() = default;
    ~Temporary() { forget(/*remove=*/true); }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    // False with errno set. A file `announced` is the one the signal handler removes.
    bool create(const std::string& directory, std::string_view prefix = ".relsh-save-",
                bool announced = true);
    const char* path() const { return path_.data(); }
    // The file is no longer ours to remove: renamed into place, or left as the only whole copy.
    void keep() { forget(/*remove=*/false); }
    void forget(bool remove);

    Descriptor fd;

   private:
    std::array<char, PATH_MAX> path_{};
    bool exists_ = false;
    bool announced_ = false;
  };

  bool openTarget(std::string path);
  bool flushBuffer();
  bool replaceByRename();
  bool copyIntoTarget();
  bool keepEarlier(off_t& size);
  bool putEarlierBack(off_t size, off_t reached);
  bool writeIntoTarget(std::string_view text);
  bool readEarlier(std::string& earlier);

  EndingSignals signals_;  // first in, last out: the handlers outlive the temporary file
  std::string path_;
  Temporary temporary_;
  Temporary earlier_;      // the target's earlier content, while it is written in place
  Descriptor target_;      // the target, when it is written in place
  bool readable_ = false;  // and we may read it
  bool failed_ = false;
  bool inPlace_ = false;  // the target is written in place, not replaced
  std::string buffer_;
  std::string torn_;
};

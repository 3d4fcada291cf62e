#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/pod_buffer.h"

// Every statement line received, in order, for SAVE to write back byte for byte. Lines are kept
// back to back in blocks, each followed by a line feed, so no line needs a view of its own. The
// block being filled stays plain; a full block is sealed, compressed, which takes a log of
// generated statements to a few per cent of its size. A block is compressed where it is sealed:
// on a core of its own, beside a load's statements, its compression slowed them by more than it
// takes here.
class CommandLog {
 public:
  CommandLog();
  ~CommandLog();
  CommandLog(const CommandLog&) = delete;
  CommandLog& operator=(const CommandLog&) = delete;

  // Stores a copy of the line.
  // REQUIRES: the line holds no line feed (a line reader never yields one).
  void append(std::string_view line);
  std::size_t size() const { return sealedLines_ + openLines_; }
  // What the log holds in memory, its compressor included.
  std::size_t memoryBytes() const;
  // Keeps the first `lines` lines and drops the rest; nothing when there are no more. Costs the
  // dropped bytes when they all lie in the block being filled, one block's decompression else.
  void truncate(std::size_t lines);

  // Calls use(text) for each block in order, `text` being its lines, each followed by a line
  // feed. One sealed block at a time is decompressed; `text` is valid during the call only.
  template <typename Use>
  void forEachBlock(Use use) const;
  // Calls use(line) for each line in order, the line without its line feed.
  template <typename Use>
  void forEachLine(Use use) const;

 private:
  // A block that could not be compressed (no memory for it) is kept plain.
  struct Sealed {
    std::string plain;  // empty when the block is compressed: no block is empty
    PodBuffer<char> compressed;
    std::size_t plainBytes;
    std::size_t lines;
  };
  struct Compressor;
  void seal();
  // The plain text of a sealed block, decompressed into `scratch` where it is compressed.
  static std::string_view unseal(const Sealed& block, std::string& scratch);
  static std::size_t heldBytes(const Sealed& block) {
    return block.plain.capacity() + block.compressed.capacity();
  }

  std::vector<Sealed> sealed_;
  std::size_t sealedLines_ = 0;
  // What their text takes, counted as they are sealed and dropped: the budget asks often.
  std::size_t sealedBytes_ = 0;
  std::unique_ptr<Compressor> compressor_;  // made at the first seal
  std::string open_;                        // the block being filled
  std::size_t openLines_ = 0;
};

template <typename Use>
void CommandLog::forEachBlock(Use use) const {
  std::string scratch;
  for (const Sealed& block : sealed_) use(unseal(block, scratch));
  if (!open_.empty()) use(std::string_view(open_));
}

template <typename Use>
void CommandLog::forEachLine(Use use) const {
  forEachBlock([&](std::string_view text) {
    for (std::size_t begin = 0; begin < text.size();) {
      std::size_t end = text.find('\n', begin);
      use(text.substr(begin, end - begin));
      begin = end + 1;
    }
  });
}

#pragma once

#include <memory>
#include <string_view>
#include <vector>

// Every statement line received, in order. Lines are copied into large blocks that never move,
// so a log of a million lines costs its bytes and one view a line, and a stored line can be
// read in place while later lines are added.
class CommandLog {
 public:
  // Stores a copy of the line and returns it in place.
  std::string_view append(std::string_view line);
  std::size_t size() const { return lines_.size(); }
  // Keeps the first `lines` lines and forgets the rest. REQUIRES: lines <= size().
  void truncate(std::size_t lines);
  // What the log holds in memory: its blocks and a view per line.
  double storedBytes() const {
    return static_cast<double>(blockBytes_) + 16 * static_cast<double>(lines_.capacity());
  }
  std::string_view operator[](std::size_t index) const { return lines_[index]; }
  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }

 private:
  static constexpr std::size_t kBlockSize = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t blockFree_ = 0;
  char* next_ = nullptr;
  std::size_t blockBytes_ = 0;
  std::vector<std::string_view> lines_;
};

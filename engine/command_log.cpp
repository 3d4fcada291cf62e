#include "engine/command_log.h"

#include <algorithm>
#include <cstring>

std::string_view CommandLog::append(std::string_view line) {
  if (line.size() > blockFree_) {
    std::size_t size = std::max(kBlockSize, line.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    next_ = blocks_.back().get();
    blockFree_ = size;
    blockBytes_ += size;
  }
  if (!line.empty()) std::memcpy(next_, line.data(), line.size());
  std::string_view stored(next_, line.size());
  next_ += line.size();
  blockFree_ -= line.size();
  lines_.push_back(stored);
  return stored;
}

void CommandLog::truncate(std::size_t lines) {
  if (lines == lines_.size()) return;
  // Lines dropped from the end of the newest block give their room back to the next ones.
  const char* first = lines_[lines].data();
  if (!blocks_.empty() && first >= blocks_.back().get() && first <= next_) {
    blockFree_ += static_cast<std::size_t>(next_ - first);
    next_ = const_cast<char*>(first);
  }
  lines_.resize(lines);
}

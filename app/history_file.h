#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines typed at the prompt, kept from one run to the next: one a line, oldest first, the
// newest kKept of them, the file readable by its owner alone.
class HistoryFile {
 public:
  static constexpr std::size_t kKept = 2000;
  // A line longer than this is not kept.
  static constexpr std::size_t kLongest = 64 * 1024;

  // Where the history is kept: RELSH_HISTORY when it is set (empty: nowhere), else
  // relsh/history under XDG_STATE_HOME, else under HOME's .local/state. Empty when there is
  // nowhere. Each argument is the variable's value, empty when it is not set.
  static std::optional<std::string> location(std::optional<std::string_view> relshHistory,
                                             std::optional<std::string_view> stateHome,
                                             std::optional<std::string_view> home);
  // The same from the environment.
  static std::optional<std::string> locationFromEnvironment();

  explicit HistoryFile(std::string path) : path_(std::move(path)) {}

  // The lines kept, oldest first; none when there is no file or it cannot be read.
  std::vector<std::string> lines() const;
  // Adds `line` as the newest unless it is the newest already or is too long, dropping the
  // oldest past kKept. Another run may add at the same time: each adds under a lock and
  // replaces the file whole, so neither loses the other's lines nor the file. False when the
  // file could not be written; the history is then as it was.
  bool add(std::string_view line) const;

 private:
  std::string path_;
};

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines typed at the prompt, kept from one run to the next: one a line, oldest first, the
// newest kKept of them, the file readable by its owner alone. The history is a regular file or
// nothing: a link to /dev/null, a device or a FIFO in its place means none is kept, and nothing
// is opened, locked or changed there.
class HistoryFile {
 public:
  static constexpr std::size_t kKept = 2000;
  // A line longer than this is not kept.
  static constexpr std::size_t kLongest = 64 * 1024;
  // The longest a line waits for another run's lock before it is not kept.
  static constexpr int kLockWaitMilliseconds = 1000;

  // Where the history is kept: RELSH_HISTORY when it is set (empty: nowhere), else
  // relsh/history under XDG_STATE_HOME, else under HOME's .local/state. Empty when there is
  // nowhere. Each argument is the variable's value, empty when it is not set.
  static std::optional<std::string> location(std::optional<std::string_view> relshHistory,
                                             std::optional<std::string_view> stateHome,
                                             std::optional<std::string_view> home);
  // The same from the environment.
  static std::optional<std::string> locationFromEnvironment();

  // The history at `path` for a run: none when something other than a regular file stands
  // there (links followed). Removes what writes killed partway left beside it.
  static std::optional<HistoryFile> at(std::string path);

  explicit HistoryFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  // The lines kept, oldest first; none when there is no file or it cannot be read.
  std::vector<std::string> lines();

  enum class Added {
    kDone,         // added, or not to be kept (the newest already, too long, empty)
    kFailed,       // not written: the file could not be
    kLocked,       // not written: another run held the lock for all of kLockWaitMilliseconds
    kInterrupted,  // not written: Ctrl-C (cancellation::requested) ended the wait for the lock
  };
  // Adds `line` as the newest unless it is the newest already or is too long. Another run may
  // add at the same time: each adds under a lock, so that neither loses the other's lines. A
  // line is appended; only the run's first line may rewrite the file whole, to drop the oldest
  // once the file holds a tenth more than kKept. After a wait in vain the run's next lines do not
  // wait, until the lock is free.
  Added add(std::string_view line);

 private:
  Added append(int fd, std::string_view line);

  std::string path_;
  std::optional<std::size_t> linesRead_;  // by lines(), the lines the file held
  bool trimChecked_ = false;
  bool waitForLock_ = true;
};

// The history reader: whatever bytes stand in the history file, its lines are read, a line is
// added and read back, and the lines typed are widened for the editor and narrowed again.
// Aborts when a promise breaks: every line read is kept-sized and whole, the line added is the
// newest read back, and narrowing gives back the bytes that were widened.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/history_file.h"
#include "app/typed_text.h"
#include "fuzz/harness.h"

namespace {

constexpr const char* kPath = "history";

[[noreturn]] void broken(const char* promise) {
  std::fprintf(stderr, "relsh_history_fuzz: %s\n", promise);
  std::abort();
}

void checkRead(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.size() > HistoryFile::kLongest) broken("a line read is longer than a kept one");
    if (line.find('\n') != std::string::npos) broken("a line read holds a line feed");
  }
}

// Its last line, at most 200 bytes of it, which the history is told was typed.
std::string typedLine(std::string_view content) {
  std::size_t at = content.rfind('\n');
  std::string_view last = at == std::string_view::npos ? content : content.substr(at + 1);
  return std::string(last.substr(0, 200));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness::setUp("relsh-history-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  std::ofstream(kPath, std::ios::binary).write(content.data(), static_cast<long>(content.size()));
  std::optional<HistoryFile> history = HistoryFile::at(kPath);
  if (!history) broken("a regular file is taken for no history");
  checkRead(history->lines());
  std::string line = typedLine(content);
  if (history->add(line) != HistoryFile::Added::kDone) broken("a line could not be added");
  std::vector<std::string> after = history->lines();
  checkRead(after);
  if (!line.empty() && (after.empty() || after.back() != line))
    broken("the line added is not the newest");
  if (narrow(widen(content)) != content) broken("narrowing does not give back what was widened");
  harness::emptyScratchDirectory();
  return 0;
}

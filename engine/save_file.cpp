#include <algorithm>
#include <string>

#include "engine/atomic_file.h"
#include "engine/db_engine.h"
#include "table/cancellation.h"

namespace {

// SHOW, OPEN, SAVE and CLOSE lines change nothing a replay needs, so a save file leaves them out.
bool leftOutOfSaveFile(std::string_view line) {
  return line.starts_with("SAVE") || line.starts_with("SHOW") || line.starts_with("OPEN") ||
         line.starts_with("CLOSE");
}

}  // namespace

bool DBEngine::save(std::string_view name) const {
  AtomicFile file(std::string(name) + ".txt");
  // The last line is the SAVE being carried out.
  // A SAVE cancelled halfway leaves the file it would have replaced as it was.
  cancellation::forEachIndex(std::max<std::size_t>(commands_.size(), 1) - 1, [&](std::size_t i) {
    if (leftOutOfSaveFile(commands_[i])) return;
    file.write(commands_[i]);
    file.write("\n");
  });
  return file.commit();
}

bool DBEngine::save() const {
  AtomicFile file("savefile.txt");
  for (std::string_view line : commands_) {
    file.write(line);
    file.write("\n");
  }
  return file.commit();
}

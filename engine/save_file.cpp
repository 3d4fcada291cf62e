#include <string>

#include "base/cancellation.h"
#include "engine/atomic_file.h"
#include "engine/db_engine.h"

// SHOW, OPEN, SAVE and CLOSE lines change nothing a replay needs, so a save file leaves them out.
bool DBEngine::keptBySave(std::string_view line) {
  return !line.starts_with("SAVE") && !line.starts_with("SHOW") && !line.starts_with("OPEN") &&
         !line.starts_with("CLOSE");
}

bool DBEngine::save(std::string_view name, std::size_t* statements, std::string* torn) const {
  AtomicFile file(saveFileName(name));
  std::size_t unread = commands_.size();
  std::size_t written = 0;
  // Each run of kept lines goes out in one piece, line feeds and all. A SAVE cancelled halfway
  // leaves the file it would have replaced as it was.
  commands_.forEachBlock([&](std::string_view text) {
    cancellation::check();
    std::size_t run = 0;
    for (std::size_t begin = 0; begin < text.size();) {
      std::size_t next = text.find('\n', begin) + 1;
      // The last line is the SAVE being carried out.
      if (--unread == 0 || !keptBySave(text.substr(begin, next - begin))) {
        file.write(text.substr(run, begin - run));
        run = next;
      } else {
        ++written;
      }
      begin = next;
    }
    file.write(text.substr(run));
  });
  if (statements != nullptr) *statements = written;
  bool saved = file.commit();
  if (torn != nullptr) *torn = file.torn();
  return saved;
}

bool DBEngine::save() const {
  AtomicFile file("savefile.txt");
  commands_.forEachBlock([&](std::string_view text) { file.write(text); });
  return file.commit();
}

/*
 * Decides whether a typed SAVE needs a warning before it runs. The line is parsed first, then the
 * target file is read and compared, line by line, with what the engine would write now. A line of
 * another form, or a file that is missing, unreadable or empty, gives no warning.
 */
#include "app/save_guard.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "app/terminal_messages.h"
#include "parser/statement_words.h"
#include "parser/tokenizer.h"

namespace {

// The lines of the file at `path`, when it is a file that can be read.
std::optional<std::vector<std::string>> linesOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(std::move(line));
  // The loop leaves the stream failed even at a normal end of file; only bad() marks a read error,
  // and then the lines read so far are dropped.
  if (file.bad()) return std::nullopt;
  return lines;
}

// How many statements a SAVE would write now, and whether the first of them are `held`.
struct Written {
  std::size_t statements = 0;
  bool extendsHeld = true;
};

Written wouldWrite(const DBEngine& engine, const std::vector<std::string>& held) {
  Written written;
  engine.commands().forEachLine([&](std::string_view line) {
    // Skipped before the count, so that written.statements stays the index of the matching line in
    // held.
    if (!DBEngine::keptBySave(line)) return;
    if (written.statements < held.size() && held[written.statements] != line)
      written.extendsHeld = false;
    ++written.statements;
  });
  // Fewer statements cannot extend the file: 3 that match the first 3 of 5 held lines still give
  // false.
  if (written.statements < held.size()) written.extendsHeld = false;
  return written;
}

// "T, U and 3 more": the relations that `lines` make, each once, the first few by name.
std::string relationsMade(const std::vector<std::string>& lines) {
  constexpr std::size_t kMostNamed = 8;
  std::vector<std::string> names;
  std::size_t more = 0;
  for (const std::string& line : lines) {
    std::string name(relationMadeBy(tokenize(line)));
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (names.size() < kMostNamed)
      names.push_back(std::move(name));
    else
      ++more;
  }
  std::string listed;
  for (const std::string& name : names) listed.append(listed.empty() ? "" : ", ").append(name);
  if (more > 0) listed += " and " + std::to_string(more) + " more";
  return listed;
}

}  // namespace

std::optional<Replacing> saveWouldReplace(const Session& session, std::string_view line) {
  TokenList tokens = tokenize(line);
  if (tokens.size() != 3 || statementOf(tokens) != Statement::kSave || tokens[1] == ";" ||
      tokens[2] != ";")
    return std::nullopt;
  std::string name(tokens[1]);
  std::string path = saveFileName(name);
  std::optional<FileIdentity> identity = identityOf(path);
  std::optional<std::vector<std::string>> held = identity ? linesOf(path) : std::nullopt;
  if (!held || held->empty()) return std::nullopt;
  Written written = wouldWrite(session.engine(), *held);
  bool opened = session.replays().replayedBefore(*identity);
  // With 5 lines held, 4 to write warns whether or not the file was replayed; 6 warns only when it
  // was and one of the first 5 differs.
  if (written.statements >= held->size() && (written.extendsHeld || !opened)) return std::nullopt;
  return Replacing{
      path, terminal_messages::saveWouldReplace(name, path, held->size(), relationsMade(*held),
                                                written.statements, opened)};
}

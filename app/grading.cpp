#include "app/grading.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "app/demo_tables.h"
#include "app/terminal_display.h"
#include "base/failure.h"
#include "base/output.h"
#include "engine/comparison.h"
#include "engine/db_engine.h"
#include "parser/session.h"
#include "parser/statement_words.h"
#include "parser/tokenizer.h"

namespace {

// The texts of the grade sheet; they are --check's own, so they live with it.
namespace texts {
constexpr std::string_view kMatch = "match";
constexpr std::string_view kMatchAsSets = "match as sets";
constexpr std::string_view kDiffers = "differs";
constexpr std::string_view kMissing = "missing";
constexpr std::string_view kSameColumns = "same";
constexpr std::string_view kColumnsByName = "by name";
constexpr std::string_view kOtherColumns = "other";
inline std::string unreadable(std::string_view path) {
  return "relsh: cannot read " + std::string(path) + "\n";
}
inline std::string nothingAssigned(std::string_view path) {
  return "relsh: " + std::string(path) + " assigns no relation (NAME <- ...): nothing to check\n";
}
inline std::string fileSummary(std::string_view file, std::size_t matched, std::size_t answers) {
  return std::string(file) + ": " + std::to_string(matched) + " of " + std::to_string(answers) +
         (answers == 1 ? " answer matches.\n" : " answers match.\n");
}
inline std::string summary(std::size_t matched, std::size_t files) {
  return std::to_string(matched) + " of " + std::to_string(files) +
         (files == 1 ? " file matches" : " files match") + " every answer.\n";
}
}  // namespace texts

bool readable(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && std::ifstream(path).good();
}

// The relations a save file assigns (NAME <- ...), each once, in the order first assigned.
std::vector<std::string> assignedIn(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> names;
  std::set<std::string, std::less<>> seen;
  for (std::string line; std::getline(file, line);) {
    TokenList tokens = tokenize(line);
    if (!isAssignment(tokens) || !seen.emplace(tokens[0]).second) continue;
    names.emplace_back(tokens[0]);
  }
  return names;
}

// Grading writes nothing: a SAVE in a file graded, which could overwrite ANSWERS or another
// file of the class, is refused.
class SavesRefused : public SessionObserver {
  void lineRead(const TokenList& tokens) override {
    if (statementOf(tokens) == Statement::kSave) throw StatementRejected({});
  }
};

// A catalogue of its own, as a run starts with, holding what the file makes when it is replayed
// as a run replays a FILE; none of its output is shown.
std::unique_ptr<DBEngine> replayed(const std::string& path) {
  auto engine = std::make_unique<DBEngine>();
  seedDemonstrationTables(*engine);
  Session session(*engine);
  SavesRefused refused;
  auto observed = session.observedBy(refused);
  MutedOutput quiet;
  runReplay(session, path);
  return engine;
}

// One answer of one file.
struct Grade {
  std::string_view verdict;
  std::string_view columns;
  std::string lacks;  // tuples of the answer that the file lacks, as bags
  std::string extra;  // tuples of the file that the answer lacks, as bags
  bool matches = false;
};

Grade graded(DBEngine& engine, const Relation& answer, const Relation* given) {
  if (given == nullptr) return {texts::kMissing, {}, {}, {}, false};
  std::optional<std::vector<std::size_t>> order = columnsByName(answer, *given);
  if (!order && !answer.sameAttributeNames(*given))
    return {texts::kDiffers, texts::kOtherColumns, {}, {}, false};
  std::optional<Relation> arrangedGiven;
  if (order) arrangedGiven = arranged(engine.copyOf(*given), *order);
  TupleComparison verdict = engine.compareTuples(answer, order ? *arrangedGiven : *given, 0);
  bool sameSet = verdict.sameSet;
  return {verdict.sameBag() ? texts::kMatch
          : sameSet         ? texts::kMatchAsSets
                            : texts::kDiffers,
          order ? texts::kColumnsByName : texts::kSameColumns,
          std::to_string(verdict.firstHas.tuples), std::to_string(verdict.secondHas.tuples),
          sameSet};
}

// The grade sheet: a relation, shown in the mode asked for, and each file's count of matches.
class Sheet {
 public:
  Sheet()
      : rows_("Grades",
              {text("File"), text("Relation"), text("Verdict"), text("Columns"),
               Attribute("Lacks", "INTEGER", false), Attribute("Extra", "INTEGER", false)}) {}

  void add(std::string_view file, std::string_view name, const Grade& grade) {
    rows_.insertTuple(std::array<std::string_view, 6>{file, name, grade.verdict, grade.columns,
                                                      grade.lacks, grade.extra});
  }
  const Relation& rows() const { return rows_; }

 private:
  static Attribute text(std::string name) { return Attribute(std::move(name), "VARCHAR", false); }
  Relation rows_;
};

// How many answers of each file matched, in the order the files came.
struct Tally {
  std::vector<std::pair<std::string, std::size_t>> matched;
  bool allRead = true;
};

void gradeFile(const std::string& path, const DBEngine& key, const std::vector<std::string>& names,
               Sheet& sheet, Tally& tally) {
  bool read = readable(path);
  if (!read) std::fputs(texts::unreadable(path).c_str(), stderr);
  tally.allRead = tally.allRead && read;
  std::unique_ptr<DBEngine> engine = read ? replayed(path) : std::make_unique<DBEngine>();
  std::size_t matched = 0;
  for (const std::string& name : names) {
    Grade grade = graded(*engine, *key.findRelation(name), engine->findRelation(name));
    sheet.add(path, name, grade);
    matched += grade.matches;
  }
  tally.matched.emplace_back(path, matched);
}

// Each file's count of matches and how many files matched all; true when all did.
bool summarize(const Tally& tally, std::size_t answers, DisplayMode mode) {
  std::string text;
  std::size_t whole = 0;
  for (const auto& [file, matched] : tally.matched) {
    text += texts::fileSummary(file, matched, answers);
    whole += matched == answers;
  }
  text += texts::summary(whole, tally.matched.size());
  if (mode == DisplayMode::kCsv)
    std::fputs(text.c_str(), stderr);
  else
    out() << text;
  return whole == tally.matched.size();
}

}  // namespace

int checkAnswers(const std::string& answers, const std::vector<std::string>& files,
                 DisplayMode mode) {
  std::vector<std::string> names = assignedIn(answers);
  std::string refusal = !readable(answers) ? texts::unreadable(answers)
                        : names.empty()    ? texts::nothingAssigned(answers)
                                           : std::string();
  if (!refusal.empty()) {
    std::fputs(refusal.c_str(), stderr);
    return 1;
  }
  std::unique_ptr<DBEngine> key = replayed(answers);
  // An assignment the replay did not reach makes no answer.
  std::erase_if(names, [&](const std::string& name) { return !key->isRelation(name); });
  Sheet sheet;
  Tally tally;
  for (const std::string& file : files) gradeFile(file, *key, names, sheet, tally);
  render(sheet.rows(), mode, outputFrame(), out());
  bool allMatched = summarize(tally, names.size(), mode);
  return allMatched && tally.allRead ? 0 : 1;
}

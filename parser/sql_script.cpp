#include "parser/sql_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "base/ascii_case.h"
#include "base/output.h"
#include "parser/plan.h"
#include "parser/sql.h"
#include "parser/tokenizer.h"

namespace {

// The script's own words; it is written for a person reading it as much as for an engine.
namespace texts {
constexpr std::string_view kHeading =
    "-- Written by relsh --sql. Every value is TEXT, so that == compares text also on INTEGER\n"
    "-- columns; \"tuple order\" holds the order of a relation's tuples: ORDER BY it.\n"
    "-- One transaction: a file database takes it in one write, and an engine that stops at an\n"
    "-- error keeps none of it.\n";
constexpr std::string_view kBegin = "BEGIN;\n";
constexpr std::string_view kCommit = "COMMIT;\n";
constexpr std::string_view kStartingRelations = "-- The relations every run starts with.\n";
constexpr std::string_view kNoData = "UPDATE and DELETE FROM change no data in relsh";
constexpr std::string_view kNotFollowed =
    "OPEN is not followed: translate that file on its own, before this one";
constexpr std::string_view kSaveWritesFile = "SAVE writes a file; nothing to do in SQL";
constexpr std::string_view kExitStops = "EXIT ends the run: the lines after it are not run";
constexpr std::string_view kReplayStops =
    "the replay stops at this statement: the lines after it are not run";
constexpr std::string_view kNotReached = "not run";
constexpr std::string_view kFails = "relsh refuses it:";
constexpr std::string_view kNoColumnsNoTuple = "a relation without columns holds no tuple";
constexpr std::string_view kSizesDiffer =
    "the columns of the value and of the relation differ in number: nothing is inserted";
inline std::string hidden(std::string_view name) {
  return "a relation named " + std::string(name) +
         " is stored already, and relsh's lookups find that one: this one is never seen";
}
inline std::string notInScript(std::string_view name) {
  return std::string(name) + " is not in this script: nothing is inserted";
}
inline std::string caseClash(std::string_view name, std::string_view other) {
  return "SQL does not tell " + std::string(name) + " from " + std::string(other) +
         ", a name it has already: left out";
}
}  // namespace texts

// "-- LINE", then "--   REASON" for each line of the reason.
std::string commented(std::string_view line, std::string_view reason) {
  std::string text = "-- ";
  text.append(line).append("\n");
  while (!reason.empty()) {
    std::size_t end = std::min(reason.find('\n'), reason.size());
    text.append("--   ").append(reason.substr(0, end)).append("\n");
    reason.remove_prefix(std::min(end + 1, reason.size()));
  }
  return text;
}

// Hears the trees of the expressions each line evaluates.
class Trees : public SessionObserver {
 public:
  void evaluated(const PlanNode& tree) override { trees_.push_back(tree); }
  const std::vector<PlanNode>& trees() const { return trees_; }
  void clear() { trees_.clear(); }

 private:
  std::vector<PlanNode> trees_;
};

class Translation {
 public:
  explicit Translation(Session& session)
      : session_(session), observed_(session.observedBy(recorder_)) {}

  void startingRelations() {
    if (session_.engine().relations().empty()) return;
    script_.emplace_back(texts::kStartingRelations);
    for (const Relation& relation : session_.engine().relations()) {
      created(relation.tableName());
      for (std::size_t i = 0; i < relation.tupleCount(); ++i)
        script_.push_back(sqlInsertTuple(relation, i));
    }
  }

  // Translates one line.
  void line(std::string_view line) {
    TokenList tokens = tokenize(line);
    if (tokens.empty()) return;
    if (stopped_) return script_.push_back(commented(line, texts::kNotReached));
    std::string_view word = tokens.front();
    if (word == "OPEN" || word == "SAVE" || word == "EXIT") {
      script_.push_back(commented(line, word == "OPEN"   ? texts::kNotFollowed
                                        : word == "SAVE" ? texts::kSaveWritesFile
                                                         : texts::kExitStops));
      stopped_ = word == "EXIT";
      return;
    }
    bool assignment = tokens.size() > 1 && tokens[1] == "<-";
    std::string target(assignment ? tokens[0] : tokens.size() > 2 ? tokens[2] : "");
    const DBEngine& engine = session_.engine();
    bool existed = engine.isRelation(target);
    std::size_t before = existed ? engine.findRelation(target)->tupleCount() : 0;
    if (word == "CLOSE" && tokens.size() > 1) closing(tokens[1]);

    recorder_.clear();
    std::string failure;
    Outcome outcome;
    {
      MutedOutput quiet;
      outcome = runLine(session_, line, failure);
    }
    if (outcome != Outcome::kDone) {
      stopped_ = endsEnclosingStatement(outcome);
      std::string reason = std::string(texts::kFails) + "\n" + failure;
      if (stopped_) reason += std::string(texts::kReplayStops) + "\n";
      return script_.push_back(commented(line, reason));
    }
    if (assignment || word == "CREATE") return stored(line, target, existed);
    if (word == "INSERT") return inserted(line, target, before);
    if (word == "SHOW") return shown(tokens);
    if (word == "CLOSE")
      return script_.push_back("DROP TABLE IF EXISTS " + sqlIdentifier(tokens[1]) + ";\n");
    script_.push_back(commented(line, texts::kNoData));
  }

  // The script, each table's key settled by what its relation came to hold.
  void finish() {
    for (const auto& [name, at] : tables_) settleKey(name, at);
    for (const std::string& text : script_) out() << text;
  }

 private:
  // A new relation, by CREATE or an assignment, named `name`.
  void stored(std::string_view line, const std::string& name, bool existed) {
    if (existed) return script_.push_back(commented(line, texts::hidden(name)));
    if (auto other = byCase_.find(lowered(name)); other != byCase_.end())
      return script_.push_back(commented(line, texts::caseClash(name, other->second)));
    if (recorder_.trees().empty()) return created(name);
    script_.push_back(sqlCreateTableAs(name, recorder_.trees().back()));
    added(name, kNoKey);
  }

  void created(const std::string& name) {
    added(name, script_.size());
    script_.emplace_back();  // the CREATE TABLE, once its key is settled
  }

  void added(const std::string& name, std::size_t createdAt) {
    tables_.emplace(name, createdAt);
    byCase_.emplace(lowered(name), name);
  }

  static std::string lowered(std::string name) {
    for (char& c : name) c = ascii::lowered(c);
    return name;
  }

  void inserted(std::string_view line, const std::string& target, std::size_t before) {
    if (!tables_.count(target))
      return script_.push_back(commented(line, texts::notInScript(target)));
    const Relation& relation = *session_.engine().findRelation(target);
    if (!recorder_.trees().empty()) {
      const PlanNode& value = recorder_.trees().back();
      return script_.push_back(value.columns.size() != relation.attributes().size()
                                   ? commented(line, texts::kSizesDiffer)
                                   : sqlInsertSelect(target, before, value));
    }
    script_.push_back(relation.tupleCount() == before ? commented(line, texts::kNoColumnsNoTuple)
                                                      : sqlInsertTuple(relation, before));
  }

  void shown(const TokenList& tokens) {
    if (!recorder_.trees().empty()) return script_.push_back(sqlQuery(recorder_.trees().back()));
    const Relation& relation = *session_.engine().findRelation(tokens[1]);
    PlanNode node;
    node.kind = PlanNode::Kind::kStored;
    node.name = relation.tableName();
    node.columns = planColumns(relation);
    script_.push_back(sqlQuery(node));
  }

  // Before CLOSE drops the relations of that name: the key of the one SQL holds is settled.
  void closing(std::string_view name) {
    auto at = tables_.find(std::string(name));
    if (at == tables_.end()) return;
    settleKey(at->first, at->second);
    byCase_.erase(lowered(at->first));
    tables_.erase(at);
  }

  // A key that relsh's tuples repeat would refuse one of them in SQL: it is then a comment.
  void settleKey(const std::string& name, std::size_t at) {
    if (at == kNoKey) return;
    const Relation& relation = *session_.engine().findRelation(name);
    script_[at] = sqlCreateTable(relation, keyHolds(relation));
  }

  static bool keyHolds(const Relation& relation) {
    std::vector<const Attribute*> key;
    for (const Attribute& column : relation.attributes())
      if (column.isKey()) key.push_back(&column);
    std::map<std::vector<std::string>, bool> seen;
    for (std::size_t i = 0; i < relation.tupleCount(); ++i) {
      std::vector<std::string> values;
      for (const Attribute* column : key) values.emplace_back(column->cell(i).view());
      if (!seen.emplace(std::move(values), true).second) return false;
    }
    return true;
  }

  static constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);
  Session& session_;
  Trees recorder_;
  ScopedValue<SessionObserver*> observed_;
  std::vector<std::string> script_;
  std::map<std::string, std::size_t> tables_;  // the SQL tables: where each one's CREATE is
  std::map<std::string, std::string> byCase_;  // their names by their lower-case spelling
  bool stopped_ = false;
};

}  // namespace

bool writeSqlScript(std::string_view path, Session& session) {
  int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  LineReader lines(fd);
  Translation translation(session);
  translation.startingRelations();
  while (std::optional<std::string_view> line = lines.next()) translation.line(*line);
  ::close(fd);
  out() << texts::kHeading << texts::kBegin;
  translation.finish();
  out() << texts::kCommit;
  return true;
}

/*
 * Turns a relsh file into SQL by running its lines in a session with their output muted and
 * writing down what the run made. Translation gathers the text in script_, piece by piece: first
 * the relations the session already holds, then the lines in order, each from the expression trees
 * its run left or from the relation as it now stands. A table with columns of its own first gets
 * an empty place there, filled when its relation is closed or at the end, because later tuples
 * decide whether its key can stand. The text is printed after the file has been read to its end.
 */
#include "parser/sql_script.h"

#include <map>
#include <string>
#include <vector>

#include "base/output.h"
#include "parser/file_translation.h"
#include "parser/plan.h"
#include "parser/sql.h"
#include "parser/statement_words.h"
#include "parser/tokenizer.h"

namespace {

// The script's own words; it is written for a person reading it as much as for an engine.
namespace texts {
constexpr std::string_view kHeading =
    "-- Written by relsh --sql. Every value is TEXT, so that == compares text also on INTEGER\n"
    "-- columns; \"tuple order\" holds the order of a relation's tuples: ORDER BY it. A name\n"
    "-- that sqlite3 or PostgreSQL would not take as it is has another, said before its table.\n"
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
constexpr std::string_view kFails = "relsh refuses it (relsh itself says why)";
constexpr std::string_view kNoColumnsNoTuple = "a relation without columns holds no tuple";
constexpr std::string_view kSizesDiffer =
    "the columns of the value and of the relation differ in number: nothing is inserted";
constexpr std::string_view kHidden =
    "a relation of that name is stored already, and relsh's lookups find that one: this one is "
    "never seen";
constexpr std::string_view kNotInScript = "the relation is not in this script: nothing is inserted";
constexpr std::string_view kNotDropped = "the relation is not in this script: nothing is dropped";
}  // namespace texts

// "-- line N: REASON", then "--   MORE" for each further line of the reason. Nothing of the
// line itself: the script's words alone go into a comment.
std::string commented(std::size_t number, std::string_view reason) {
  std::string text = "-- line " + std::to_string(number) + ": ";
  while (!reason.empty()) {
    // A reason without a line break makes find return npos, which min turns into the length, so
    // the last line needs no case of its own.
    std::size_t end = std::min(reason.find('\n'), reason.size());
    text.append(reason.substr(0, end)).append("\n");
    // The added 1 skips the line break; min keeps the count within the text when the last line has
    // none, since remove_prefix must not go past the end.
    reason.remove_prefix(std::min(end + 1, reason.size()));
    if (!reason.empty()) text.append("--   ");
  }
  return text;
}

// creates_ and tables_ are kept in step: a new relation enters both and a closed one leaves both.
// The session is held by reference and must outlive this object.
class Translation {
 public:
  explicit Translation(Session& session) : session_(session), evaluated_(session) {}

  void startingRelations() {
    if (session_.engine().relations().empty()) return;
    script_.emplace_back(texts::kStartingRelations);
    for (const Relation& relation : session_.engine().relations()) {
      created(relation.tableName());
      // The lookup cannot come back empty here, because created has just given the relation its
      // table.
      std::string table = *tables_.find(relation.tableName());
      for (std::size_t i = 0; i < relation.tupleCount(); ++i)
        script_.push_back(sqlInsertTuple(relation, table, i));
    }
  }

  // Translates line `number` of the file.
  void line(std::size_t number, std::string_view line) {
    TokenList tokens = tokenize(line);
    // A line without tokens leaves no trace in the script, even after the run has stopped.
    if (tokens.empty()) return;
    number_ = number;
    if (stopped_) return comment(texts::kNotReached);
    Statement statement = statementOf(tokens);
    // These three are answered with a comment before ran is reached, so translating a file neither
    // opens nor saves another and does not end the session.
    if (statement == Statement::kOpen || statement == Statement::kSave ||
        statement == Statement::kExit) {
      comment(statement == Statement::kOpen   ? texts::kNotFollowed
              : statement == Statement::kSave ? texts::kSaveWritesFile
                                              : texts::kExitStops);
      // A stop set earlier cannot be cleared here: a stopped translation returned above.
      stopped_ = statement == Statement::kExit;
      return;
    }
    bool assignment = statement == Statement::kAssignment;
    // The name stands first in NAME <- ... and third in CREATE TABLE NAME and INSERT INTO NAME. A
    // shorter line gives an empty target, and its run then decides what becomes of it.
    std::string target(assignment ? tokens[0] : tokens.size() > 2 ? tokens[2] : "");
    const DBEngine& engine = session_.engine();
    // Both facts must be taken before the line runs, since the run may make the relation or add
    // tuples to it.
    bool existed = engine.isRelation(target);
    std::size_t before = existed ? engine.findRelation(target)->tupleCount() : 0;
    // This must come before the run: a CLOSE that succeeds takes away the tuples the key is
    // checked against.
    if (statement == Statement::kClose && tokens.size() > 1) closing(tokens[1]);
    if (!ran(line)) return;
    if (assignment || statement == Statement::kCreate) return stored(target, existed);
    if (statement == Statement::kInsert) return inserted(target, before);
    if (statement == Statement::kShow) return shown(tokens);
    if (statement == Statement::kClose) return dropped(tokens[1]);
    comment(texts::kNoData);
  }

  // The script, each table's key settled by what its relation came to hold.
  void finish() {
    // Relations closed on the way have left creates_, so the names still here can be looked up in
    // the engine.
    for (const auto& [name, at] : creates_) settleKey(name, at);
    for (const std::string& text : script_) out() << text;
  }

 private:
  void comment(std::string_view reason) { script_.push_back(commented(number_, reason)); }

  // Runs the line as OPEN would, its output muted: false, with a comment, when it fails.
  bool ran(std::string_view line) {
    // Trees of an earlier line must not remain: stored, inserted and shown take an empty list to
    // mean that this line evaluated no expression.
    evaluated_.clear();
    Outcome outcome = runMuted(session_, line);
    if (outcome == Outcome::kDone) return true;
    stopped_ = endsEnclosingStatement(outcome);
    std::string reason(texts::kFails);
    // The line break makes commented put the second reason on a comment line of its own.
    if (stopped_) reason.append("\n").append(texts::kReplayStops);
    comment(reason);
    return false;
  }

  // A new relation, by CREATE or an assignment, named `name`.
  void stored(const std::string& name, bool existed) {
    if (existed) return comment(texts::kHidden);
    // No tree means a CREATE, whose columns and key come from the relation itself; with a tree it
    // is an assignment, and the table is made from its query.
    if (evaluated_.trees().empty()) return created(name);
    std::string table = tables_.add(name);
    script_.push_back(tables_.comment(name) +
                      sqlCreateTableAs(table, evaluated_.trees().back(), tables_));
    // A table made from a query has no place to fill in later, yet it must be listed here so that
    // inserted accepts it as a target.
    creates_.emplace(name, kNoKey);
  }

  void created(const std::string& name) {
    tables_.add(name);
    // The size before the append is the index of the place about to be added: with 4 pieces in
    // script_, 4 is noted and script_[4] is the empty one. Swapping the two lines would note an
    // index one too high.
    creates_.emplace(name, script_.size());
    script_.emplace_back();  // the CREATE TABLE, once its key is settled
  }

  void inserted(const std::string& target, std::size_t before) {
    if (!creates_.count(target)) return comment(texts::kNotInScript);
    const Relation& relation = *session_.engine().findRelation(target);
    std::string table = *tables_.find(target);
    if (!evaluated_.trees().empty()) {
      const PlanNode& value = evaluated_.trees().back();
      // The trees show what was evaluated, not what was stored, so the widths are compared here
      // before an INSERT is written from the query.
      if (value.columns.size() != relation.attributes().size()) return comment(texts::kSizesDiffer);
      return script_.push_back(sqlInsertSelect(table, before, value, tables_));
    }
    if (relation.tupleCount() == before) return comment(texts::kNoColumnsNoTuple);
    // The tuple count from before the run is the index of the new tuple: a relation that held 3
    // has it at 3.
    script_.push_back(sqlInsertTuple(relation, table, before));
  }

  void shown(const TokenList& tokens) {
    // An expression leaves its tree. Without one, SHOW named a stored relation, and a node for it
    // is built by hand so that sqlQuery serves both cases.
    if (!evaluated_.trees().empty())
      return script_.push_back(sqlQuery(evaluated_.trees().back(), tables_));
    const Relation& relation = *session_.engine().findRelation(tokens[1]);
    PlanNode node;
    node.kind = PlanNode::Kind::kStored;
    node.name = relation.tableName();
    node.columns = planColumns(relation);
    script_.push_back(sqlQuery(node, tables_));
  }

  // Before CLOSE drops the relations of that name: the key of the one SQL holds is settled
  // (again at the end, should the CLOSE fail).
  void closing(std::string_view name) {
    // Set anew at each CLOSE, also to empty, so dropped cannot see the table of an earlier one.
    closed_ = tables_.find(name);
    auto at = creates_.find(std::string(name));
    if (at != creates_.end()) settleKey(at->first, at->second);
  }

  // After CLOSE dropped them: their table goes too.
  void dropped(std::string_view name) {
    if (!closed_) return comment(texts::kNotDropped);
    script_.push_back("DROP TABLE IF EXISTS " + *closed_ + ";\n");
    // Both entries must go: finish would otherwise look up a relation the engine has dropped, and
    // a later CREATE of the same name would keep the old index, as emplace does not overwrite.
    tables_.remove(name);
    creates_.erase(std::string(name));
  }

  // A key that relsh's tuples repeat would refuse one of them in SQL: it is then a comment.
  void settleKey(const std::string& name, std::size_t at) {
    if (at == kNoKey) return;
    const Relation& relation = *session_.engine().findRelation(name);
    std::string table = tables_.add(name);
    // The place is overwritten, not added to, so settling a key twice is harmless and the later
    // result counts.
    script_[at] = tables_.comment(name) + sqlCreateTable(relation, table, keyHolds(relation));
  }

  // Compares the key columns' values as text, all of them together: keys (1, a) and (1, b) differ,
  // while a second (1, a) gives false at once. Without key columns the list of values is empty for
  // each tuple, so two tuples already give false.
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

  // The largest size_t, which no index into script_ reaches.
  static constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);
  Session& session_;
  EvaluatedTrees evaluated_;
  std::vector<std::string> script_;
  SqlTables tables_;
  std::map<std::string, std::size_t> creates_;  // the SQL tables: where each one's CREATE is
  std::size_t number_ = 0;                      // the line being translated
  std::optional<std::string> closed_;           // the table a CLOSE drops
  bool stopped_ = false;
};

}  // namespace

int writeSqlScript(std::string_view path, Session& session) {
  Translation translation(session);
  translation.startingRelations();
  int error = forEachLineOf(
      path, [&](std::size_t number, std::string_view line) { translation.line(number, line); });
  // Returning before the heading keeps the promise that a file that cannot be read leaves nothing
  // written.
  if (error != 0) return error;
  out() << texts::kHeading << texts::kBegin;
  translation.finish();
  out() << texts::kCommit;
  return 0;
}

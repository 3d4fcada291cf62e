// libFuzzer over --sql. Each input is a save file: the script that relsh writes of it is run in
// sqlite3, in process, on a database of its own. No statement that the file did not ask for
// may ever run, and no statement the script meant may fail:
// - the script holds no NUL (sqlite3's shell ends a line there) and no carriage return (which
//   ends a "--" comment in PostgreSQL), and no "/*" comment holds "/*" (PostgreSQL nests them);
// - every statement sqlite3 reads ends a line, with ";": the script writes one statement to a
//   line's end, so a statement that ends within a line was made by the file's text;
// - each one runs without an error, and does nothing but make, fill, read and drop tables;
// - at the end the database holds one table for each name the catalogue holds, and no
//   temporary one.
// A session whose replay asks for much work (INSERT INTO X VALUES FROM RELATION X doubles X)
// is cut short, without a check, at a statement boundary.

#include <sanitizer/allocator_interface.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "app/demo_tables.h"
#include "base/output.h"
#include "engine/db_engine.h"
#include "fuzz/harness.h"
#include "parser/session.h"
#include "parser/sql_script.h"

namespace {

constexpr std::size_t kSessionBytes = 64u << 20;
constexpr auto kSessionTime = std::chrono::seconds(1);

struct SessionOver {};

[[noreturn]] void finding(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "relsh_sql_fuzz: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(std::min<std::size_t>(detail.size(), 2000)), detail.data());
  std::abort();
}

// Standard output sent to `file` for its scope.
class Redirected {
 public:
  explicit Redirected(std::FILE* file) : saved_(::dup(STDOUT_FILENO)) {
    out().flush();
    ::dup2(::fileno(file), STDOUT_FILENO);
  }
  ~Redirected() {
    out().flush();
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;

 private:
  int saved_;
};

// The script of `path`, as --sql writes it.
std::string scriptOf(const char* path, Session& session) {
  std::FILE* file = std::fopen("script.sql", "w+");
  if (file == nullptr) finding("scratch file", "cannot open script.sql");
  int error = 0;
  try {
    Redirected redirected(file);
    error = writeSqlScript(path, session);
  } catch (...) {
    std::fclose(file);
    throw;
  }
  std::fclose(file);
  if (error != 0) finding("the save file cannot be read", path);
  std::ifstream in("script.sql", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes and comments PostgreSQL would read otherwise than sqlite3 does.
void checkBytes(std::string_view script) {
  if (script.find('\0') != std::string_view::npos) finding("a NUL in the script", script);
  if (script.find('\r') != std::string_view::npos) finding("a CR in the script", script);
  for (std::size_t i = 0; i < script.size();) {
    char c = script[i];
    std::size_t end = i + 1;
    if (c == '\'' || c == '"') {
      end = script.find(c, i + 1);
      while (end != std::string_view::npos && end + 1 < script.size() && script[end + 1] == c)
        end = script.find(c, end + 2);
      end = end == std::string_view::npos ? script.size() : end + 1;
    } else if (script.substr(i, 2) == "--") {
      end = std::min(script.find('\n', i), script.size());
    } else if (script.substr(i, 2) == "/*") {
      end = std::min(script.find("*/", i + 2), script.size());
      if (script.substr(i + 2, end - i - 2).find("/*") != std::string_view::npos)
        finding("a comment PostgreSQL nests", script.substr(i, end - i));
      end = std::min(end + 2, script.size());
    }
    i = end;
  }
}

// What a statement of the script may do.
int authorize(void*, int action, const char*, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_INDEX:  // of a PRIMARY KEY, and dropped with its table
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_INSERT:
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_UPDATE:  // of the schema, by CREATE and DROP
    case SQLITE_DELETE:
    case SQLITE_TRANSACTION:
      return SQLITE_OK;
    default:
      std::fprintf(stderr, "relsh_sql_fuzz: a statement asks for action %d\n", action);
      return SQLITE_DENY;
  }
}

std::size_t count(sqlite3* db, const char* query) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, query, -1, &statement, nullptr);
  std::size_t n = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
  sqlite3_finalize(statement);
  return n;
}

// Runs the script statement by statement; returns the tables it leaves.
std::size_t run(const std::string& script) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_set_authorizer(db, authorize, nullptr);
  const char* at = script.c_str();
  const char* end = at + script.size();
  while (at < end) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int status = sqlite3_prepare_v2(db, at, static_cast<int>(end - at), &statement, &tail);
    if (status != SQLITE_OK) finding(sqlite3_errmsg(db), std::string_view(at, end - at));
    if (statement == nullptr) break;  // comments and blanks to the end
    if (tail[-1] != ';' || (tail != end && *tail != '\n'))
      finding("a statement ends within a line", std::string_view(at, tail - at));
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (status != SQLITE_DONE) finding(sqlite3_errmsg(db), std::string_view(at, tail - at));
    sqlite3_finalize(statement);
    at = tail;
  }
  if (count(db, "SELECT count(*) FROM sqlite_temp_master WHERE type = 'table'") != 0)
    finding("a temporary table is left", script);
  std::size_t tables = count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
  sqlite3_close(db);
  return tables;
}

std::chrono::steady_clock::time_point started;

// Hears every line the translation runs.
struct BoundsWatch : SessionObserver {
  void lineRead(const TokenList&) override {
    if (std::chrono::steady_clock::now() - started > kSessionTime ||
        __sanitizer_get_current_allocated_bytes() > kSessionBytes)
      throw SessionOver{};
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness::setUp("relsh-sql-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream("file.txt", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  started = std::chrono::steady_clock::now();
  {
    DBEngine engine;
    seedDemonstrationTables(engine);
    Session session(engine);
    BoundsWatch watch;
    auto observed = session.observedBy(watch);
    try {
      std::string script = scriptOf("file.txt", session);
      checkBytes(script);
      std::set<std::string> names;
      for (const Relation& relation : engine.relations()) names.insert(relation.tableName());
      if (run(script) != names.size()) finding("the tables differ from relsh's", script);
    } catch (const SessionOver&) {
      out().flush();
    }
  }
  harness::emptyScratchDirectory();
  return 0;
}

#include <unistd.h>

#include "app/demo_tables.h"
#include "engine/db_engine.h"
#include "engine/errors.h"
#include "parser/dispatch.h"
#include "parser/line_reader.h"
#include "table/output.h"

namespace {

constexpr std::string_view kPrompt = "Enter DBMS Commands: ";

void runPromptLoop(DBEngine& engine) {
  LineReader input(STDIN_FILENO, /*flushOutputFirst=*/true);
  out() << kPrompt;
  while (std::optional<std::string_view> line = input.next()) {
    parse(*line, engine);
    out() << kPrompt;
  }
}

}  // namespace

int main() {
  DBEngine engine;
  seedDemonstrationTables(engine);
  runPromptLoop(engine);
  endProgram(0);
}

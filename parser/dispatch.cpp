#include "parser/dispatch.h"

#include <array>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/errors.h"
#include "parser/commands.h"
#include "table/output.h"

namespace {

using Handler = TokenList (*)(TokenList, DBEngine&);

constexpr std::array<std::pair<std::string_view, Handler>, 9> kCommands{{
    {"INSERT", insertCMD},
    {"CREATE", createCMD},
    {"DELETE", deleteCMD},
    {"UPDATE", updateCMD},
    {"SHOW", showCMD},
    {"EXIT", exitCMD},
    {"OPEN", openCMD},
    {"SAVE", saveCMD},
    {"CLOSE", closeCMD},
}};

void dispatch(TokenList tokens, DBEngine& engine) {
  for (const auto& [word, handler] : kCommands) {
    if (tokens.front() != word) continue;
    out() << "\nPassing the following arguments to dbEngine: \nCommand: " << word << '\n';
    tokens.erase(tokens.begin());
    handler(std::move(tokens), engine);
    return;
  }
  if (tokens.size() > 1 && tokens[1] == "<-") {
    out() << "Passing query to dbEngine.\n";
    query(std::move(tokens), engine);
    return;
  }
  fatalError("Not a valid command or query.\n");
}

}  // namespace

void parse(std::string_view line, DBEngine& engine) {
  par_line(tokenize(engine.storeCommands(line)), engine);
}

void par_line(TokenList tokens, DBEngine& engine) {
  if (tokens.empty() || tokens.back() != ";") {
    out() << "ERROR! missing semicolon \n";
    return;
  }
  try {
    dispatch(std::move(tokens), engine);
  } catch (const StatementRejected& rejected) {
    out() << rejected.what() << '\n';
  } catch (const std::bad_alloc&) {
    out() << "Failure to compute: there is not enough memory for this statement.\n";
  } catch (const std::length_error&) {
    out() << "Failure to compute: there is not enough memory for this statement.\n";
  }
}

#include <string>
#include <vector>

#include "engine/notices.h"
#include "parser/commands.h"
#include "parser/parse_records.h"
#include "parser/token_reader.h"
#include "table/messages.h"
#include "table/output.h"

// Both statements are read for their syntax only: they change no data, and the WHERE clause
// behind them is not read.

// update -> NAME "SET" "(" { NAME "=" VALUE [","] } ")" ...
TokenList updateCMD(TokenList tokens, Session&) {
  TokenReader reader(tokens);
  PRelation relation{std::string(reader.read())};
  if (!reader.accept("SET")) throw StatementRejected(messages::syntaxError(1));
  if (!reader.accept("(")) {
    notices().report(Notice::Cause::kNoDataChanged, {"UPDATE"});
    return reader.rest();
  }
  std::vector<PAttribute> assignments;
  std::vector<std::string> values;
  while (reader.remaining() > 0 && !reader.nextIs(")")) {
    assignments.emplace_back().setPAttributeName(std::string(reader.read()));
    if (reader.accept("=")) {
      if (reader.remaining() > 0) values.emplace_back(reader.read());
    } else {
      out() << messages::syntaxError(2);
    }
    reader.accept(",");
  }
  notices().report(Notice::Cause::kNoDataChanged, {"UPDATE"});
  return reader.rest();
}

// delete -> "FROM" NAME ...
TokenList deleteCMD(TokenList tokens, Session&) {
  TokenReader reader(tokens);
  if (!reader.accept("FROM")) throw StatementRejected(messages::syntaxError());
  PRelation relation{std::string(reader.peek())};  // FROM is never the last token: ";" is
  notices().report(Notice::Cause::kNoDataChanged, {"DELETE FROM"});
  return reader.rest();
}

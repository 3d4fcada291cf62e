#include <string>
#include <vector>

#include "base/messages.h"
#include "base/output.h"
#include "parser/commands.h"
#include "parser/notices.h"
#include "parser/parse_records.h"
#include "parser/statement_words.h"
#include "parser/token_reader.h"

// Both statements are read for their syntax only: they change no data, and the WHERE clause
// behind them is not read.

// update -> NAME "SET" "(" { NAME "=" VALUE [","] } ")" ...
TokenList updateCMD(TokenList tokens, Session& session) {
  TokenReader reader(tokens);
  PRelation relation{std::string(reader.read())};
  if (!reader.accept("SET")) throw StatementRejected(messages::syntaxError(1));
  auto noticeNoChange = [&] {
    session.notices().report([] { return notice::NoDataChanged{"UPDATE"}; });
  };
  if (!reader.accept("(")) {
    noticeNoChange();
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
  noticeNoChange();
  return reader.rest();
}

// delete -> "FROM" NAME ...
TokenList deleteCMD(TokenList tokens, Session& session) {
  TokenReader reader(tokens);
  if (!reader.accept(kFrom)) throw StatementRejected(messages::syntaxError());
  PRelation relation{std::string(reader.peek())};  // FROM is never the last token: ";" is
  session.notices().report([] { return notice::NoDataChanged{"DELETE FROM"}; });
  return reader.rest();
}

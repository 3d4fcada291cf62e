#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/char_class.h"
#include "base/failure.h"
#include "base/messages.h"
#include "engine/integer.h"
#include "parser/commands.h"
#include "parser/expression.h"
#include "parser/mistakes.h"
#include "parser/notices.h"
#include "parser/parse_records.h"
#include "parser/token_reader.h"

namespace {

// A value of a tuple, as a view into its line that costs nothing to make unset.
struct ValueText {
  ValueText() = default;
  explicit ValueText(std::string_view text) : data(text.data()), size(text.size()) {}
  operator std::string_view() const { return std::string_view(data, size); }
  const char* data;
  std::size_t size;
};

std::string typeListing(const Relation& target) {
  std::string listing(messages::kValueListing);
  for (const Attribute& column : target.attributes()) listing += column.displayedType() + "\n";
  return listing;
}

[[noreturn]] void typeMismatch(std::string_view tried, const Relation& target,
                               std::string_view value, const Attribute& column, Notices& notices) {
  // ,"Ann" is a value glued to its comma, which the glued-token hint explains.
  notices.report([&]() -> std::optional<Notice> {
    if (spacedOut(value) != value) return std::nullopt;
    return notice::InsertType{std::string(value), std::string(column.name()),
                              column.displayedType()};
  });
  throw FatalError(messages::typeMismatch(tried, typeListing(target)));
}

// 12abc or 99999999999 in an INTEGER column; not 3, in ( 3, "Cat" ), which the glued-token hint
// explains, nor a value after another mistake ("Dan Lee", 2 ), which follows from it.
void noticeNotAnInteger(std::string_view token, const Attribute& column, Notices& notices) {
  // A sign at most, then digits alone that toInteger reads whole.
  std::string_view digits = token.substr(token.starts_with('+') || token.starts_with('-') ? 1 : 0);
  bool whole = !digits.empty() && std::all_of(digits.begin(), digits.end(), chars::isDigit) &&
               toInteger(token).has_value();
  if (whole || spacedOut(token) != token || mistakeWaiting(notices)) return;
  notices.report([&] {
    return notice::NotAnInteger{std::string(token), std::string(column.name())};
  });
}

// tuple -> { VALUE [","] } ")", one value a column: unquoted for INTEGER, quoted otherwise.
void insertLiteralTuple(TokenReader& tokens, const std::string& name, const Relation& target,
                        Session& session) {
  // On the stack for the usual few columns, and left unset until filled: a load inserts millions
  // of tuples.
  std::size_t columns = target.attributes().size();
  std::array<ValueText, 8> few;
  std::vector<ValueText> many(columns > few.size() ? columns : 0);
  std::span<ValueText> values = many.empty() ? std::span(few).first(columns) : many;
  auto value = values.begin();
  for (const Attribute& column : target.attributes()) {
    std::string_view token = tokens.peek();
    if (token == ")" || tokens.remaining() == 1)
      throw StatementRejected(messages::tooFewValues(name));
    bool quoted = token.front() == '"';
    // "Rex", is a value glued to its comma, which the glued-token hint explains; "Caesar is one
    // cut at a blank.
    std::string_view unglued = token;
    while (!unglued.empty() && (unglued.back() == ',' || unglued.back() == ')'))
      unglued.remove_suffix(1);
    if (quoted && (unglued.size() == 1 || unglued.back() != '"') && tokens.remaining() > 1)
      session.notices().report([&]() -> std::optional<Notice> {
        if (spacedOut(token) != token) return std::nullopt;  // "Bob",3: glued, not cut
        return notice::BlankInTuple{std::string(token), std::string(tokens.peek(1))};
      });
    if (column.isInteger()) {
      if (quoted) typeMismatch("string", target, token, column, session.notices());
      if (session.notices().enabled()) noticeNotAnInteger(token, column, session.notices());
      *value++ = ValueText(token);
    } else {
      if (!quoted) typeMismatch("integer", target, token, column, session.notices());
      *value++ = ValueText(quotedValue(token));
    }
    tokens.read();
    tokens.accept(",");
  }
  if (!tokens.nextIs(")"))
    throw FatalError(messages::tooManyValues(target.attributes().size(), typeListing(target)));
  session.engine().insertValues(name, values);
  tokens.read();
}

}  // namespace

// insert -> "INTO" NAME "VALUES" "FROM" ( "(" tuple | "RELATION" expression ) ";"
TokenList insertCMD(TokenList tokens, Session& session) {
  DBEngine& engine = session.engine();
  TokenReader reader(tokens);
  if (!reader.accept("INTO")) throw StatementRejected(messages::syntaxError(1));
  if (reader.remaining() < 2) TokenReader::incomplete();
  PRelation target{std::string(reader.read())};
  std::string name = target.getName();
  // Writing into the lookup's stand-in would put the tuple into another relation.
  const Relation* relation = engine.findRelation(name);
  if (relation == nullptr) {
    session.notices().report([&] { return notStored(name, engine.relations()); });
    throw StatementRejected(std::string(messages::kRelationNotFound));
  }
  if (!reader.nextIs("VALUES") || !reader.nextIs("FROM", 1))
    throw StatementRejected(messages::syntaxError(2));
  reader.read();
  reader.read();
  // ( 3, "Cat" , 1 ) stores "3," in an INTEGER column without a word.
  if (reader.peek().starts_with("("))
    session.notices().report([&] { return glued(reader.rest()); });
  if (reader.accept("(")) {
    insertLiteralTuple(reader, name, *relation, session);
  } else if (reader.accept("RELATION")) {
    engine.insertRelation(name, expression(reader, session));
  } else {
    throw StatementRejected(messages::syntaxError(3) + messages::syntaxError(2));
  }
  return reader.rest();
}

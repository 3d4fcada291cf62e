#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/char_class.h"
#include "base/failure.h"
#include "base/messages.h"
#include "base/short_text.h"
#include "engine/integer.h"
#include "parser/commands.h"
#include "parser/expression.h"
#include "parser/mistakes.h"
#include "parser/notices.h"
#include "parser/parse_records.h"
#include "parser/statement_words.h"
#include "parser/token_reader.h"

namespace {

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

// A line's tokens where lone blanks part them, as a save file and a load write them. Two blanks
// together make an empty token, which no form takes; other white space, where the tokenizer
// would part them too, is seen as the line is read. Where the blanks are is found for 64 bytes
// at a time, a bit a byte, so that a token costs a few instructions whatever its length.
class BlankSeparated {
 public:
  explicit BlankSeparated(std::string_view line)
      : chunk_(line.data()), from_(chunk_), end_(chunk_ + line.size()) {
    findBlanks();
  }
  // The next token; empty past the last.
  std::string_view next() {
    while (blanks_ == 0) {
      if (end_ - chunk_ <= kChunk) return rest();
      chunk_ += kChunk;
      findBlanks();
    }
    const char* blank = chunk_ + std::countr_zero(blanks_);
    blanks_ &= blanks_ - 1;
    std::string_view token(from_, static_cast<std::size_t>(blank - from_));
    from_ = blank + 1;
    return token;
  }
  bool nextIs(std::string_view word) { return sameShortText(next(), word); }
  // Every token has been read, and no white space but lone blanks came between them.
  bool endedClean() const { return from_ == end_ && otherWhite_ == 0; }

 private:
  static constexpr std::ptrdiff_t kChunk = 64;
  // The top bit of each byte, gathered into the low byte.
  static std::uint64_t gathered(std::uint64_t tops) {
    return ((tops >> 7) * 0x0102040810204080) >> 56;
  }
  // What is left after the last blank: the line's last token, then nothing.
  std::string_view rest() {
    std::string_view token(from_, static_cast<std::size_t>(end_ - from_));
    from_ = end_;
    return token;
  }
  void findBlanks() {
    for (std::ptrdiff_t at = 0; at < kChunk && at < end_ - chunk_; at += 8) {
      std::uint64_t word = 0;  // past the line's end, bytes of no class
      if (end_ - chunk_ - at >= 8)
        word = chars::wordAt(chunk_ + at);
      else
        std::memcpy(&word, chunk_ + at, static_cast<std::size_t>(end_ - chunk_ - at));
      otherWhite_ |= chars::controlWhiteBytes(word);
      blanks_ |= gathered(chars::blankBytes(word)) << at;
    }
  }
  const char* chunk_;  // where the 64 bytes that `blanks_` maps begin
  const char* from_;   // where the next token begins
  const char* end_;
  std::uint64_t blanks_ = 0;  // the blanks of the chunk not yet passed
  std::uint64_t otherWhite_ = 0;
};

bool literalTuple(std::string_view line, LiteralInsert& tuple) {
  BlankSeparated tokens(line);
  if (!tokens.nextIs(kInsertWord) || !tokens.nextIs(kInto)) return false;
  tuple.relation = tokens.next();
  if (tuple.relation.empty() || !tokens.nextIs(kValues) || !tokens.nextIs(kFrom) ||
      !tokens.nextIs("("))
    return false;
  tuple.count = 0;
  for (std::string_view token = tokens.next(); !sameShortText(token, ")");) {
    if (token.empty() || tuple.count == tuple.values.size()) return false;
    tuple.values[tuple.count++] = ValueText(token);
    token = tokens.next();
    if (sameShortText(token, ",")) token = tokens.next();
  }
  return tokens.nextIs(";") && tokens.endedClean();
}

// A value the tuple reader would store without a word: digits for an INTEGER column, a quoted
// text for any other; its value in place.
bool literalValue(ValueText& value, const Attribute& column) {
  std::string_view token = value;
  if (column.isInteger()) {
    std::string_view digits = token.substr(token.starts_with('-') ? 1 : 0);
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), chars::isDigit);
  }
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
  value = ValueText(quotedValue(token));
  return true;
}

}  // namespace

bool literalInsert(std::string_view line, const DBEngine& engine, LiteralInsert& insert) {
  if (!literalTuple(line, insert)) return false;
  const Relation* relation = engine.findRelation(insert.relation);
  if (relation == nullptr || relation->attributes().size() != insert.count) return false;
  auto value = insert.values.begin();
  for (const Attribute& column : relation->attributes())
    if (!literalValue(*value++, column)) return false;
  return true;
}

void insertLiteral(const LiteralInsert& insert, DBEngine& engine) {
  engine.insertValues(insert.relation, std::span(insert.values).first(insert.count));
}

// insert -> "INTO" NAME "VALUES" "FROM" ( "(" tuple | "RELATION" expression ) ";"
TokenList insertCMD(TokenList tokens, Session& session) {
  DBEngine& engine = session.engine();
  TokenReader reader(tokens);
  if (!reader.accept(kInto)) throw StatementRejected(messages::syntaxError(1));
  if (reader.remaining() < 2) TokenReader::incomplete();
  PRelation target{std::string(reader.read())};
  std::string name = target.getName();
  // Writing into the lookup's stand-in would put the tuple into another relation.
  const Relation* relation = engine.findRelation(name);
  if (relation == nullptr) {
    session.notices().report([&] { return notStored(name, engine.relations()); });
    throw StatementRejected(std::string(messages::kRelationNotFound));
  }
  if (!reader.nextIs(kValues) || !reader.nextIs(kFrom, 1))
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

#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/db_engine.h"
#include "parser/session.h"
#include "parser/tokenizer.h"

// Statement handlers. Each takes the tokens after its command word (still ending with ";") and
// returns those it did not read.

TokenList createCMD(TokenList tokens, Session& session);
TokenList insertCMD(TokenList tokens, Session& session);
TokenList updateCMD(TokenList tokens, Session& session);
TokenList deleteCMD(TokenList tokens, Session& session);
TokenList showCMD(TokenList tokens, Session& session);
TokenList openCMD(TokenList tokens, Session& session);
TokenList saveCMD(TokenList tokens, Session& session);
TokenList closeCMD(TokenList tokens, Session& session);
[[noreturn]] TokenList exitCMD(TokenList tokens, Session& session);

// NAME "<-" expression ";": stores the expression's value under NAME. Takes the whole statement.
TokenList query(TokenList tokens, Session& session);

// A value of a tuple, as a view into its line that costs nothing to make unset: a load inserts
// millions of tuples.
struct ValueText {
  ValueText() = default;
  explicit ValueText(std::string_view text) : data(text.data()), size(text.size()) {}
  operator std::string_view() const { return std::string_view(data, size); }
  const char* data;
  std::size_t size;
};

// INSERT INTO NAME VALUES FROM ( VALUE [","] ... ) ; of values that its relation's columns take
// as they stand, its tokens parted by lone blanks as a load and a save file write them: read from
// its line without tokenizing it, as insertCMD would read its tokens.
struct LiteralInsert {
  std::string_view relation;
  std::array<ValueText, 16> values;
  std::size_t count;
};
// Fills `insert` from such a line and answers true; false for any other line, or one that
// insertCMD would refuse or notice something of.
bool literalInsert(std::string_view line, const DBEngine& engine, LiteralInsert& insert);
// Inserts it as insertCMD does.
void insertLiteral(const LiteralInsert& insert, DBEngine& engine);

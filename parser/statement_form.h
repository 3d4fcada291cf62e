#pragma once

#include <span>
#include <string_view>

// The places of a statement's form after its word, in order, as Tab reads them to offer what may
// come next. A place of words that the token typed there is not one of ends the form.
enum class Slot {
  kWords,          // one of `words`
  kOptionalWords,  // one of `words`, or what the next place takes
  kRelation,       // a stored relation's name
  kExpression,     // an expression, to the end
  kOperands,       // two operands, each a name or "(" expression ")"
  kStatementWord,  // a statement's word
  kAnything,       // any word or name, to the end
};
struct FormPlace {
  Slot slot;
  std::span<const std::string_view> words = {};
};
using StatementForm = std::span<const FormPlace>;

#pragma once

#include <string_view>

#include "engine/errors.h"
#include "parser/tokenizer.h"
#include "table/messages.h"

// Reads a statement's tokens from the front. No read goes past the last token: a handler that
// needs one more token than the statement holds is refusing an incomplete statement.
class TokenReader {
 public:
  explicit TokenReader(const TokenList& tokens, std::size_t position = 0)
      : tokens_(&tokens), position_(position) {}

  std::size_t remaining() const { return tokens_->size() - position_; }
  // The token `ahead` places after the current one; the statement is rejected when there is none.
  std::string_view peek(std::size_t ahead = 0) const {
    if (ahead >= remaining()) incomplete();
    return (*tokens_)[position_ + ahead];
  }
  // True when that token exists and is `text`.
  bool nextIs(std::string_view text, std::size_t ahead = 0) const {
    return ahead < remaining() && (*tokens_)[position_ + ahead] == text;
  }
  std::string_view read() {
    std::string_view token = peek();
    ++position_;
    return token;
  }
  // Reads the current token when it is `text`.
  bool accept(std::string_view text) {
    if (!nextIs(text)) return false;
    ++position_;
    return true;
  }
  // Reads every token up to the next ")" and the ")" itself; returns those before it.
  TokenList readUntilClosed() {
    TokenList inside;
    while (peek() != ")") inside.push_back(read());
    read();
    return inside;
  }
  TokenList rest() const { return TokenList(tokens_->begin() + position_, tokens_->end()); }

  [[noreturn]] static void incomplete() {
    throw StatementRejected(std::string(messages::kIncomplete));
  }

 private:
  const TokenList* tokens_;
  std::size_t position_;
};

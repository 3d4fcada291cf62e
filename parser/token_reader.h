#pragma once

#include <iterator>
#include <string_view>

#include "base/failure.h"
#include "base/messages.h"
#include "parser/tokenizer.h"

// Reads a statement's tokens from the front. No read goes past the last token: a handler that
// needs one more token than the statement holds is refusing an incomplete statement. A copy
// reads on from the same place without moving this one.
class TokenReader {
 public:
  explicit TokenReader(const TokenList& tokens, std::size_t position = 0)
      : tokens_(tokens), next_(tokens.begin()), position_(0) {
    skip(position);
    peeked_ = next_;
    peekedAt_ = position_;
  }

  std::size_t remaining() const { return tokens_.size() - position_; }
  // How many tokens have been read, and the list they are read from.
  std::size_t position() const { return position_; }
  const TokenList& tokens() const { return tokens_; }
  // The token `ahead` places after the current one; the statement is rejected when there is none.
  // Looking further ahead goes on from the token looked at last, so that looking at each of the
  // tokens in turn costs no more than reading them.
  std::string_view peek(std::size_t ahead = 0) const {
    if (ahead >= remaining()) incomplete();
    if (ahead == 0) return *next_;
    // The token looked at last stays where it is as reading moves on, until reading passes it.
    std::size_t at = position_ + ahead;
    if (peekedAt_ < position_ || peekedAt_ > at) {
      peeked_ = next_;
      peekedAt_ = position_;
    }
    std::advance(peeked_, static_cast<std::ptrdiff_t>(at - peekedAt_));
    peekedAt_ = at;
    return *peeked_;
  }
  // True when that token exists and is `text`.
  bool nextIs(std::string_view text, std::size_t ahead = 0) const {
    return ahead < remaining() && peek(ahead) == text;
  }
  std::string_view read() {
    std::string_view token = peek();
    skip(1);
    return token;
  }
  // Reads the current token when it is `text`.
  bool accept(std::string_view text) {
    if (!nextIs(text)) return false;
    skip(1);
    return true;
  }
  // Reads every token up to the next ")" and the ")" itself; returns those before it.
  TokenList readUntilClosed() {
    std::size_t first = position_;
    TokenList::Iterator begin = next_;
    const char* from = (*next_).data();
    const char* to = from;
    while (peek() != ")") {
      std::string_view token = read();
      to = token.data() + token.size();
    }
    read();
    return TokenList(std::string_view(from, static_cast<std::size_t>(to - from)),
                     position_ - 1 - first, begin);
  }
  TokenList rest() const { return tokens_.from(next_, position_); }

  [[noreturn]] static void incomplete() {
    throw StatementRejected(std::string(messages::kIncomplete));
  }

 private:
  void skip(std::size_t count) {
    std::advance(next_, static_cast<std::ptrdiff_t>(count));
    position_ += count;
  }
  TokenList tokens_;
  TokenList::Iterator next_;
  std::size_t position_;
  mutable TokenList::Iterator peeked_;  // token peekedAt_, when that is not before next_
  mutable std::size_t peekedAt_ = 0;
};

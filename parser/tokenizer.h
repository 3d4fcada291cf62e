#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "base/char_class.h"

class TokenReader;

// Where each token of a line lies, found once as the line is tokenized, for a line of no more
// tokens than it holds: its lists then read any token at once. It lives as long as the lists made
// with it, a statement's.
class TokenTable {
 public:
  static constexpr std::size_t kTokens = 64;

 private:
  friend class TokenList;
  // Left unset until a line is tokenized: a table is made for every statement.
  struct Bounds {
    const char* begin;
    const char* end;
    std::string_view view() const {
      return std::string_view(begin, static_cast<std::size_t>(end - begin));
    }
  };
  // Room for the tokens a word may begin past kTokens, and an empty one where the tokens end.
  static constexpr std::size_t kWordTokens = 4;
  std::array<Bounds, kTokens + kWordTokens + 1> bounds_;
};

// The tokens of one line, or of a run of them, left to right; each is a view into the line.
// A list of a line with a table reads its tokens there; any other holds its text and its count
// only and finds each token as it is read, so that a line of a million one-byte tokens costs no
// memory beyond the line itself. A copy is a view of the same tokens.
class TokenList {
 public:
  class Iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using reference = std::string_view;
    using pointer = void;
    using iterator_category = std::forward_iterator_tag;
    Iterator() = default;
    std::string_view operator*() const { return token_; }
    Iterator& operator++() {
      token_ = listed_ ? (++listed_)->view() : tokenAt(token_.data() + token_.size(), end_);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return token_.data() == other.token_.data(); }

   private:
    friend class TokenList;
    Iterator(const char* from, const char* end) : token_(tokenAt(from, end)), end_(end) {}
    explicit Iterator(const TokenTable::Bounds* listed) : token_(listed->view()), listed_(listed) {}
    std::string_view token_;  // empty at the end, where it points
    const char* end_ = nullptr;
    const TokenTable::Bounds* listed_ = nullptr;  // the token in its line's table
  };

  TokenList() = default;
  // The tokens of `line`, split at white space only: no character but white space separates
  // tokens, and no quoting is known here. With a table, where they lie is kept there when the
  // line has no more tokens than it holds.
  explicit TokenList(std::string_view line, TokenTable* table = nullptr);

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Iterator begin() const {
    return listed_ ? Iterator(listed_) : Iterator(text_.data(), text_.data() + text_.size());
  }
  Iterator end() const {
    return listed_ ? Iterator(listed_ + count_)
                   : Iterator(text_.data() + text_.size(), text_.data() + text_.size());
  }
  // REQUIRES: !empty().
  std::string_view front() const { return *begin(); }
  std::string_view back() const;
  // REQUIRES: index < size(). Read in the line's table, or found from the front: the handlers
  // look no further than the third token by index.
  std::string_view operator[](std::size_t index) const;
  // The tokens after the first `count`. REQUIRES: count <= size().
  TokenList after(std::size_t count) const;

  bool operator==(const TokenList& other) const;

 private:
  friend class TokenReader;
  // The last bytes of `line`, from `at`, as a word of their own, read as blanks past the line's
  // end, which ends a token there; read from the line's last eight bytes when it has them.
  // REQUIRES: fewer than eight bytes from `at` to the end, and at least one.
  static std::uint64_t lastWord(std::string_view line, const char* at);
  // The run of non-white characters at or after `from`; empty, at `end`, when there is none.
  static std::string_view tokenAt(const char* from, const char* end) {
    while (end - from >= 8) {
      std::uint64_t starts = ~chars::whiteBytes(chars::wordAt(from)) & chars::kTops;
      if (starts != 0) {
        from += std::countr_zero(starts) / 8;
        break;
      }
      from += 8;
    }
    if (end - from < 8)
      while (from != end && chars::isWhite(*from)) ++from;
    const char* last = from;
    while (end - last >= 8) {
      std::uint64_t white = chars::whiteBytes(chars::wordAt(last));
      if (white != 0) {
        last += std::countr_zero(white) / 8;
        return std::string_view(from, static_cast<std::size_t>(last - from));
      }
      last += 8;
    }
    while (last != end && !chars::isWhite(*last)) ++last;
    return std::string_view(from, static_cast<std::size_t>(last - from));
  }

  // REQUIRES: `text` holds exactly `count` tokens, from the first's start to the last's end;
  // `first` is where the first is listed, or the line has no table.
  TokenList(std::string_view text, std::size_t count, const Iterator& first)
      : text_(text), count_(count), listed_(first.listed_) {}
  // The tokens from `first`, token `index`, to the end.
  TokenList from(const Iterator& first, std::size_t index) const;
  std::string_view text_;
  std::size_t count_ = 0;
  const TokenTable::Bounds* listed_ = nullptr;  // the first token in its line's table
};

TokenList tokenize(std::string_view line, TokenTable* table = nullptr);
void displayTokenList(const TokenList& tokens);

// How a token changes the depth of parentheses: 1 for "(", -1 for ")", 0 for any other.
inline int nesting(std::string_view token) { return token == "(" ? 1 : token == ")" ? -1 : 0; }
// Where the ")" that closes a "(" just before `tokens` stands in them; their size when none does.
std::size_t closingParenthesis(const TokenList& tokens);

// The value of a token that opens with a double quote: the text after that quote up to, not
// including, the last double quote, or all of it when no other quote follows.
std::string_view quotedValue(std::string_view token);

#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

class TokenReader;

// The tokens of one line, or of a run of them, left to right; each is a view into the line.
// A list holds its text and its count only and finds each token as it is read, so a line of a
// million one-byte tokens costs no memory beyond the line itself. A copy is a view of the same
// tokens.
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
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return token_.data() == other.token_.data(); }

   private:
    friend class TokenList;
    Iterator(const char* from, const char* end);
    std::string_view token_;  // empty at the end, where it points
    const char* end_ = nullptr;
  };

  TokenList() = default;
  // The tokens of `line`, split at white space only: no character but white space separates
  // tokens, and no quoting is known here.
  explicit TokenList(std::string_view line);

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  Iterator begin() const { return Iterator(text_.data(), text_.data() + text_.size()); }
  Iterator end() const {
    return Iterator(text_.data() + text_.size(), text_.data() + text_.size());
  }
  // REQUIRES: !empty().
  std::string_view front() const { return *begin(); }
  std::string_view back() const;
  // REQUIRES: index < size(). Walks the list from the front, or on from the token read last, so
  // that reading the tokens in order costs no more than iterating.
  std::string_view operator[](std::size_t index) const;
  // The tokens after the first `count`. REQUIRES: count <= size().
  TokenList after(std::size_t count) const;

  bool operator==(const TokenList& other) const;

 private:
  friend class TokenReader;
  // REQUIRES: `text` holds exactly `count` tokens, from the first's start to the last's end.
  TokenList(std::string_view text, std::size_t count) : text_(text), count_(count) {}
  std::string_view text_;
  std::size_t count_ = 0;
  mutable std::size_t lastIndex_ = 0;
  mutable Iterator last_;  // token lastIndex_, once one has been read by index
  mutable bool lastRead_ = false;
};

TokenList tokenize(std::string_view line);
void displayTokenList(const TokenList& tokens);

// The value of a token that opens with a double quote: the text after that quote up to, not
// including, the last double quote, or all of it when no other quote follows.
std::string_view quotedValue(std::string_view token);

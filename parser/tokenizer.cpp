#include "parser/tokenizer.h"

#include <algorithm>
#include <array>

#include "table/messages.h"
#include "table/output.h"

namespace {

constexpr auto kWhiteSpace = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = true;
  return table;
}();

bool isWhiteSpace(char c) { return kWhiteSpace[static_cast<unsigned char>(c)]; }

// The run of non-white characters at or after `from`; empty, at `end`, when there is none.
std::string_view tokenAt(const char* from, const char* end) {
  while (from != end && isWhiteSpace(*from)) ++from;
  const char* last = from;
  while (last != end && !isWhiteSpace(*last)) ++last;
  return std::string_view(from, static_cast<std::size_t>(last - from));
}

}  // namespace

TokenList::Iterator::Iterator(const char* from, const char* end)
    : token_(tokenAt(from, end)), end_(end) {}

TokenList::Iterator& TokenList::Iterator::operator++() {
  token_ = tokenAt(token_.data() + token_.size(), end_);
  return *this;
}

// One pass without branches on the bytes: a token starts wherever white space ends.
TokenList::TokenList(std::string_view line) {
  const char* from = line.data();
  const char* end = from + line.size();
  while (from != end && isWhiteSpace(*from)) ++from;
  const char* last = from;
  bool white = true;
  for (const char* at = from; at != end; ++at) {
    bool now = isWhiteSpace(*at);
    count_ += static_cast<std::size_t>(white && !now);
    white = now;
    last = now ? last : at + 1;
  }
  text_ = std::string_view(from, static_cast<std::size_t>(last - from));
}

std::string_view TokenList::back() const {
  const char* end = text_.data() + text_.size();
  const char* first = end;
  while (first != text_.data() && !isWhiteSpace(first[-1])) --first;
  return std::string_view(first, static_cast<std::size_t>(end - first));
}

std::string_view TokenList::operator[](std::size_t index) const {
  if (!lastRead_ || index < lastIndex_) {
    last_ = begin();
    lastIndex_ = 0;
    lastRead_ = true;
  }
  std::advance(last_, index - lastIndex_);
  lastIndex_ = index;
  return *last_;
}

TokenList TokenList::after(std::size_t count) const {
  Iterator first = begin();
  std::advance(first, count);
  const char* from = (*first).data();
  return TokenList(
      std::string_view(from, static_cast<std::size_t>(text_.data() + text_.size() - from)),
      count_ - count);
}

bool TokenList::operator==(const TokenList& other) const {
  return count_ == other.count_ && std::equal(begin(), end(), other.begin());
}

TokenList tokenize(std::string_view line) { return TokenList(line); }

void displayTokenList(const TokenList& tokens) {
  out() << messages::kTokenListHeading;
  for (std::string_view token : tokens) out() << token << '\n';
}

std::string_view quotedValue(std::string_view token) {
  std::string_view inner = token.substr(1);
  std::size_t last = inner.rfind('"');
  return last == std::string_view::npos ? inner : inner.substr(0, last);
}

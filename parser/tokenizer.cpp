#include "parser/tokenizer.h"

#include <algorithm>

#include "base/messages.h"
#include "base/output.h"

// A token starts wherever white space ends, the byte before the line read as white space, and
// ends where white space or the line begins again; found a word at a time while eight bytes are
// left.
TokenList::TokenList(std::string_view line, TokenTable* table) {
  const char* from = line.data();
  const char* end = from + line.size();
  TokenTable::Bounds* bounds = table ? table->bounds_.data() : nullptr;
  std::size_t ends = 0;              // the tokens whose end is known
  std::uint64_t whiteBefore = 0x80;  // the top bit of the byte before the word, in its first byte
  auto take = [&](const char* at, std::uint64_t word) {
    std::uint64_t white = whiteBytes(word);
    std::uint64_t before = white << 8 | whiteBefore;
    std::uint64_t starts = ~white & kTops & before;
    whiteBefore = white >> 56;
    if (!bounds) {
      // The starts' top bits, moved to the bottom of their bytes and summed into the top byte.
      count_ += static_cast<std::size_t>(((starts >> 7) * kOnes) >> 56);
      return;
    }
    // Starts and ends alternate, so each goes to its token by a count of its own.
    for (std::uint64_t s = starts; s != 0; s &= s - 1)
      bounds[count_++].begin = at + std::countr_zero(s) / 8;
    for (std::uint64_t e = white & ~before; e != 0; e &= e - 1)
      bounds[ends++].end = at + std::countr_zero(e) / 8;
    if (count_ > TokenTable::kTokens) bounds = nullptr;
  };
  const char* at = from;
  for (; end - at >= 8; at += 8) take(at, wordAt(at));
  // The last bytes as a word of their own, read as blanks past the line's end, which ends a
  // token there; read from the line's last eight bytes when it has them.
  constexpr std::uint64_t kBlanks = 0x20 * kOnes;
  if (auto left = static_cast<unsigned>(end - at); left > 0) {
    std::uint64_t word = 0;
    if (line.size() >= 8)
      word = wordAt(end - 8) >> (8 * (8 - left));
    else
      std::memcpy(&word, at, left);
    take(at, word | kBlanks << (8 * left));
  } else if (whiteBefore == 0 && bounds) {
    bounds[ends].end = end;
  }
  while (from != end && isWhite(*from)) ++from;
  while (end != from && isWhite(end[-1])) --end;
  text_ = std::string_view(from, static_cast<std::size_t>(end - from));
  if (!bounds) return;
  bounds[count_] = {end, end};
  listed_ = bounds;
}

std::string_view TokenList::back() const {
  if (listed_) return listed_[count_ - 1].view();
  const char* end = text_.data() + text_.size();
  const char* first = end;
  while (first != text_.data() && !isWhite(first[-1])) --first;
  return std::string_view(first, static_cast<std::size_t>(end - first));
}

std::string_view TokenList::operator[](std::size_t index) const {
  return listed_ ? listed_[index].view() : *std::next(begin(), static_cast<std::ptrdiff_t>(index));
}

TokenList TokenList::after(std::size_t count) const {
  if (listed_) return from(Iterator(listed_ + count), count);
  Iterator first = begin();
  std::advance(first, count);
  return from(first, count);
}

TokenList TokenList::from(const Iterator& first, std::size_t index) const {
  const char* end = text_.data() + text_.size();
  // Past the last token, a listed one may be a token after this list's.
  const char* begin = index == count_ ? end : (*first).data();
  return TokenList(std::string_view(begin, static_cast<std::size_t>(end - begin)), count_ - index,
                   first);
}

bool TokenList::operator==(const TokenList& other) const {
  return count_ == other.count_ && std::equal(begin(), end(), other.begin());
}

TokenList tokenize(std::string_view line, TokenTable* table) { return TokenList(line, table); }

void displayTokenList(const TokenList& tokens) {
  out() << messages::kTokenListHeading;
  for (std::string_view token : tokens) out() << token << '\n';
}

std::size_t closingParenthesis(const TokenList& tokens) {
  int depth = 1;
  std::size_t at = 0;
  for (std::string_view token : tokens) {
    depth += nesting(token);
    if (depth == 0) return at;
    ++at;
  }
  return at;
}

std::string_view quotedValue(std::string_view token) {
  std::string_view inner = token.substr(1);
  std::size_t last = inner.rfind('"');
  return last == std::string_view::npos ? inner : inner.substr(0, last);
}

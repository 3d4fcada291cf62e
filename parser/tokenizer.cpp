#include "parser/tokenizer.h"

#include <algorithm>
#include <cassert>

#include "base/messages.h"
#include "base/output.h"

namespace {

// The line without the white space around it.
std::string_view trimmed(std::string_view line) {
  const char* from = line.data();
  const char* end = from + line.size();
  while (from != end && chars::isWhite(*from)) ++from;
  while (end != from && chars::isWhite(end[-1])) --end;
  return std::string_view(from, static_cast<std::size_t>(end - from));
}

}  // namespace

std::uint64_t TokenList::lastWord(std::string_view line, const char* at) {
  const char* end = line.data() + line.size();
  auto left = static_cast<unsigned>(end - at);
  std::uint64_t word = 0;
  if (line.size() >= 8)
    word = chars::wordAt(end - 8) >> (8 * (8 - left));
  else
    std::memcpy(&word, at, left);
  constexpr std::uint64_t kBlanks = 0x20 * chars::kOnes;
  return word | kBlanks << (8 * left);
}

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
    std::uint64_t white = chars::whiteBytes(word);
    std::uint64_t before = white << 8 | whiteBefore;
    std::uint64_t starts = ~white & chars::kTops & before;
    whiteBefore = white >> 56;
    if (!bounds) {
      // The starts' top bits, moved to the bottom of their bytes and summed into the top byte.
      count_ += static_cast<std::size_t>(((starts >> 7) * chars::kOnes) >> 56);
      return;
    }
    // Starts and ends alternate, so each goes to its token by a count of its own.
    for (std::uint64_t s = starts; s != 0; s &= s - 1) {
      assert(count_ < TokenTable::kTokens + TokenTable::kWordTokens && "past a word's room");
      bounds[count_++].begin = at + std::countr_zero(s) / 8;
    }
    for (std::uint64_t e = white & ~before; e != 0; e &= e - 1) {
      assert(ends < count_ && "an end is a begun token's");
      bounds[ends++].end = at + std::countr_zero(e) / 8;
    }
    if (count_ > TokenTable::kTokens) bounds = nullptr;
  };
  const char* at = from;
  for (; end - at >= 8; at += 8) take(at, chars::wordAt(at));
  if (at != end)
    take(at, lastWord(line, at));
  else if (whiteBefore == 0 && bounds)
    bounds[ends++].end = end;
  text_ = trimmed(line);
  end = text_.data() + text_.size();
  if (!bounds) return;
  assert(count_ <= TokenTable::kTokens && ends == count_);
  bounds[count_] = {end, end};
  listed_ = bounds;
}

std::string_view TokenList::back() const {
  if (listed_) return listed_[count_ - 1].view();
  const char* end = text_.data() + text_.size();
  const char* first = end;
  while (first != text_.data() && !chars::isWhite(first[-1])) --first;
  return std::string_view(first, static_cast<std::size_t>(end - first));
}

std::string_view TokenList::operator[](std::size_t index) const {
  assert(index < count_);
  return listed_ ? listed_[index].view() : *std::next(begin(), static_cast<std::ptrdiff_t>(index));
}

TokenList TokenList::after(std::size_t count) const {
  assert(count <= count_);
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

#include "parser/tokenizer.h"

#include <algorithm>

#include "table/messages.h"
#include "table/output.h"

// A token starts wherever white space ends, the byte before the line read as white space;
// counted a word at a time while eight bytes are left.
TokenList::TokenList(std::string_view line) {
  const char* from = line.data();
  const char* end = from + line.size();
  std::uint64_t whiteBefore = 0x80;  // the top bit of the byte before the word, in its first byte
  const char* at = from;
  for (; end - at >= 8; at += 8) {
    std::uint64_t white = whiteBytes(wordAt(at));
    // The starts' top bits, moved to the bottom of their bytes and summed into the top byte.
    std::uint64_t starts = ~white & kTops & (white << 8 | whiteBefore);
    count_ += static_cast<std::size_t>(((starts >> 7) * kOnes) >> 56);
    whiteBefore = white >> 56;
  }
  for (bool wasWhite = whiteBefore != 0; at != end; ++at) {
    bool white = isWhite(*at);
    count_ += static_cast<std::size_t>(wasWhite && !white);
    wasWhite = white;
  }
  while (from != end && isWhite(*from)) ++from;
  while (end != from && isWhite(end[-1])) --end;
  text_ = std::string_view(from, static_cast<std::size_t>(end - from));
}

std::string_view TokenList::back() const {
  const char* end = text_.data() + text_.size();
  const char* first = end;
  while (first != text_.data() && !isWhite(first[-1])) --first;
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

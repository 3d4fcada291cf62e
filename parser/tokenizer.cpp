#include "parser/tokenizer.h"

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

}  // namespace

TokenList tokenize(std::string_view line) {
  TokenList tokens;
  tokens.reserve(16);  // most statements fit, so a line costs one allocation
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && isWhiteSpace(line[i])) ++i;
    if (i == line.size()) return tokens;
    std::size_t begin = i;
    while (i < line.size() && !isWhiteSpace(line[i])) ++i;
    tokens.push_back(line.substr(begin, i - begin));
  }
}

void displayTokenList(const TokenList& tokens) {
  out() << messages::kTokenListHeading;
  for (std::string_view token : tokens) out() << token << '\n';
}

std::string_view quotedValue(std::string_view token) {
  std::string_view inner = token.substr(1);
  std::size_t last = inner.rfind('"');
  return last == std::string_view::npos ? inner : inner.substr(0, last);
}

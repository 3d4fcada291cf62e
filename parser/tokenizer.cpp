#include "parser/tokenizer.h"

#include <array>

#include "table/output.h"

namespace {

constexpr auto kWhiteSpace = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = true;
  return table;
}();

bool isWhiteSpace(char c) { return kWhiteSpace[static_cast<unsigned char>(c)]; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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
  out() << "TokenList: \n";
  for (std::string_view token : tokens) out() << token << '\n';
}

std::optional<std::int32_t> toInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size() || !isDigit(text[i])) return std::nullopt;
  std::int64_t magnitude = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > std::int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string_view quotedValue(std::string_view token) {
  std::string_view inner = token.substr(1);
  std::size_t last = inner.rfind('"');
  return last == std::string_view::npos ? inner : inner.substr(0, last);
}

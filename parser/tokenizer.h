#pragma once

#include <string_view>
#include <vector>

// The tokens of one line, left to right; each is a view into the line it came from.
using TokenList = std::vector<std::string_view>;

// Splits at white space only: no character but white space separates tokens, and no quoting
// is known here.
TokenList tokenize(std::string_view line);
void displayTokenList(const TokenList& tokens);

// The value of a token that opens with a double quote: the text after that quote up to, not
// including, the last double quote, or all of it when no other quote follows.
std::string_view quotedValue(std::string_view token);

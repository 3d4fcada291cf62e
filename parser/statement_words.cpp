/*
 * Holds the table that ties command words to their handlers, and answers lookups and hint texts
 * from it and from the word arrays of the header.
 */
#include "parser/statement_words.h"

#include <algorithm>

#include "parser/commands.h"

namespace {

// The order here is the order of the hint. The array lives for the whole run, so the span that
// commandWords returns stays valid.
constexpr std::array<CommandWord, 9> kCommandWords{{
    {"CREATE", createCMD, false},
    {"INSERT", insertCMD, false},
    {"SHOW", showCMD, false},
    {"SAVE", saveCMD, false},
    {"OPEN", openCMD, false},
    {"CLOSE", closeCMD, false},
    {"EXIT", exitCMD, false},
    {"UPDATE", updateCMD, true},
    {"DELETE", deleteCMD, true},
}};

template <typename Words>
bool among(const Words& words, std::string_view token) {
  // Compares exactly, so "Select" is not found.
  return std::find(words.begin(), words.end(), token) != words.end();
}

}  // namespace

std::span<const CommandWord> commandWords() { return kCommandWords; }

std::string listedCommandWords() {
  std::string list;
  for (const CommandWord& command : kCommandWords)
    if (!command.syntaxOnly) list.append(list.empty() ? "" : ", ").append(command.word);
  return list;
}

std::string listedAlgebraWords() {
  std::string list;
  // The separator goes before each word: nothing before the first, " and " before the last, ", "
  // before those between.
  for (std::size_t i = 0; i < kAlgebraWords.size(); ++i)
    list.append(i == 0                          ? ""
                : i + 1 == kAlgebraWords.size() ? " and "
                                                : ", ")
        .append(kAlgebraWords[i]);
  return list;
}

bool isAlgebraWord(std::string_view token) { return among(kAlgebraWords, token); }
bool isOperator(std::string_view token) { return among(kOperators, token); }

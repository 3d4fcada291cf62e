#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"

// What Tab offers for the word being typed, `prefix`, given the text of the line before it and
// after it: where the statement makes plain what comes next, that alone (relation names after
// INSERT INTO, SHOW and CLOSE, a relation's columns inside its condition or column list, the
// next word of a statement's form); elsewhere every word, relation name and column name.
// Words match in any case and are offered in theirs; names match as typed. Sorted, each once.
std::vector<std::string> completionsFor(std::string_view before, std::string_view prefix,
                                        std::string_view after, const Catalogue& catalogue);

// What Tab puts in the place of `prefix` among `candidates` (sorted, not empty): as far as they
// all agree, in their case, and a blank after a single one when the word ends the line (`atEnd`);
// none when that adds nothing to the prefix.
std::optional<std::string> completedWord(const std::vector<std::string>& candidates,
                                         std::string_view prefix, bool atEnd);

// The candidates as the lines of a listing down the columns, as wide as `width` allows, each line
// ended by a line feed. Past `mostRows` rows, a last line says how many were left out.
std::string candidateColumns(const std::vector<std::string>& candidates, std::size_t width,
                             std::size_t mostRows);

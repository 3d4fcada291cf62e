#pragma once

#include <cstddef>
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

// The candidates as the lines of a listing down the columns, as wide as `width` allows, each line
// ended by a line feed. Past `mostRows` rows, a last line says how many were left out.
std::string candidateColumns(const std::vector<std::string>& candidates, std::size_t width,
                             std::size_t mostRows);

#pragma once

#include <string>
#include <vector>

#include "table/display_modes.h"

// relsh --check ANSWERS FILE...: ANSWERS and each FILE replayed in a catalogue of its own, their
// output unseen, and for every relation that ANSWERS assigns, the FILE's relation of that name
// compared with it as COMPARE compares (columns by name; tuples as sets and as bags). Writes a
// row for each FILE and relation in `mode`, then a summary (on standard error in CSV, which stays
// a grade sheet). Returns the exit status: 0 when every answer of every FILE matches, at least
// as a set; 1 otherwise, or when ANSWERS or a FILE cannot be read or ANSWERS assigns nothing.
int checkAnswers(const std::string& answers, const std::vector<std::string>& files,
                 DisplayMode mode);

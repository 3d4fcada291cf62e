#pragma once

#include <string_view>

#include "parser/session.h"

// The LaTeX document of a save file, on out(): the file run as OPEN would run it, and each
// assignment that relsh keeps written as a numbered formula, "Q \leftarrow ...", in order, in
// an article that pdflatex compiles without a package; OPEN is not followed, SAVE writes
// nothing. A refused assignment, and the lines after a statement that would end the replay,
// are "%" comments by their line numbers.
// 0, or the error (an errno value) of a file that cannot be read, with nothing written.
int writeLatexDocument(std::string_view path, Session& session);

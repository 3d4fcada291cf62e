#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/output.h"
#include "table/relation.h"

// The ways a relation can be shown. COLUMNS is Relation::display, each column a block of its
// own; TABLE a row a tuple, for reading at a terminal; MARKDOWN, CSV and LATEX tables for
// copying into documents and other programs.
enum class DisplayMode { kColumns, kTable, kMarkdown, kCsv, kLatex };
// Every mode's name in upper case, as MODE takes them, in the order of DisplayMode.
inline constexpr std::array<std::string_view, 5> kDisplayModeWords{"COLUMNS", "TABLE", "MARKDOWN",
                                                                   "CSV", "LATEX"};

// The mode of that name in any case (table, TABLE), or empty.
std::optional<DisplayMode> displayModeNamed(std::string_view name);
// The mode's name in upper case.
std::string_view displayModeName(DisplayMode mode);
// "columns, table, markdown, csv or latex": every name, for messages and --help.
std::string displayModeNames();

// Where a table is drawn. `width`: the window's columns, 0 for no limit (a pipe, a file);
// `boxDrawing`: borders of box-drawing characters (a UTF-8 locale) rather than ASCII.
struct DisplayFrame {
  std::size_t width = 0;
  bool boxDrawing = false;
};

// Writes `relation` in `mode` to `sink`: the whole display, ending with an end of line.
// Only TABLE looks at the frame. Looks at the cancellation flag every few thousand tuples.
void render(const Relation& relation, DisplayMode mode, const DisplayFrame& frame, Output& sink);

// About how many lines render() writes, at most one more, without rendering: whether the pager
// is needed is asked of this.
std::size_t renderedLines(const Relation& relation, DisplayMode mode);

// Text as a default LaTeX document typesets it literally: its special characters escaped, and
// what it cannot set (controls, CJK, emoji, bytes that are not UTF-8) as its code
// (latex_text.h).
std::string latexEscaped(std::string_view text);

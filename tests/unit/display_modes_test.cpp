#include "table/display_modes.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text_width.h"
#include "capture.h"
#include "relations.h"

namespace {

// Pets: a text column, a number column; one name is wide (CJK), one has a combining accent.
Relation pets() {
  Attribute name("Name", "VARCHAR", false, 8);
  Attribute age("Age", "INTEGER", false);
  for (const char* v : {"Rex", "\xe7\x8c\xab", "Zoe\xcc\x81"}) name.addCell(v);  // 猫, Zoé
  for (const char* v : {"3", "12", "5"}) age.addCell(v);
  return Relation("Pets", {name, age});
}

std::string shown(const Relation& relation, DisplayMode mode, DisplayFrame frame = {}) {
  return captureOutput([&] {
    Output& o = out();
    render(relation, mode, frame, o);
  });
}

TEST(TextWidthTest, CountsTheColumnsATerminalDraws) {
  struct Case {
    std::string text;
    std::size_t width;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xe7\x8c\xab", 2},      // 猫, wide
      {"e\xcc\x81", 1},         // e and a combining acute
      {"\xef\xbc\xa1", 2},      // a fullwidth A
      {"\xf0\x9f\x98\x80", 2},  // an emoji
      {"a\xe2\x80\x8b"
       "b",
       2},                  // a zero-width space
      {"\xff\xfe", 2},      // bytes that start no character
      {"\xe7\x8c", 2},      // a character cut short
      {"\xc0\xaf", 2},      // an overlong form
      {"\xed\xa0\x80", 3},  // a surrogate
      {"a\x1b"
       "b",
       2},  // a control character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(displayWidth(c.text), c.width);
  }
}

TEST(TextWidthTest, PrefixEndsBetweenCharactersWithinTheColumns) {
  EXPECT_EQ(fittingPrefix("abcdef", 4), "abcd");
  EXPECT_EQ(fittingPrefix("\xe7\x8c\xab\xe7\x8c\xab", 3), "\xe7\x8c\xab");  // never half of one
  EXPECT_EQ(fittingPrefix("e\xcc\x81x", 1), "e\xcc\x81");  // the accent stays with its letter
  EXPECT_EQ(fittingPrefix("ab", 9), "ab");
}

TEST(DisplayModesTest, TableAlignsByDisplayWidthAndCounts) {
  EXPECT_EQ(shown(pets(), DisplayMode::kTable, {0, true}),
            "Pets\n"
            "┌────────────┬─────────┐\n"
            "│ Name       │ Age     │\n"
            "│ VARCHAR(8) │ INTEGER │\n"
            "├────────────┼─────────┤\n"
            "│ Rex        │       3 │\n"
            "│ \xe7\x8c\xab         │      12 │\n"
            "│ Zoe\xcc\x81        │       5 │\n"
            "└────────────┴─────────┘\n"
            "3 tuples\n");
  EXPECT_EQ(shown(makeRelation("One", {"a"}, {{"x"}}), DisplayMode::kTable, {0, false}),
            "One\n"
            "+------------+\n"
            "| a          |\n"
            "| VARCHAR(8) |\n"
            "+------------+\n"
            "| x          |\n"
            "+------------+\n"
            "1 tuple\n");
  EXPECT_EQ(shown(Relation("TEMP"), DisplayMode::kTable), "TEMP\n0 tuples\n");
}

// Too wide for the window: the widest columns are cut, each value that loses its end ends in the
// ellipsis, and a line says how many did.
TEST(DisplayModesTest, TableFitsTheWindow) {
  Relation wide = makeRelation(
      "W", {"k", "text"},
      {{"1", std::string(60, 'x')}, {"2", "short"}, {"3", "\xe7\x8c\xab" + std::string(40, 'y')}});
  std::string table = shown(wide, DisplayMode::kTable, {40, true});
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t end = table.find('\n', start);
    std::string_view line(table.data() + start, end - start);
    if (line.starts_with("│") || line.starts_with("┌")) {
      EXPECT_EQ(displayWidth(line), 40u) << line;
    }
    start = end + 1;
  }
  EXPECT_NE(table.find("│ " + std::string(22, 'x') + "… │"), std::string::npos) << table;
  EXPECT_NE(table.find("│ \xe7\x8c\xab" + std::string(20, 'y') + "… │"), std::string::npos)
      << table;
  EXPECT_NE(table.find("│ short" + std::string(18, ' ') + " │"), std::string::npos) << table;
  EXPECT_NE(table.find("… marks 2 values cut to fit the window's 40 columns.\n3 tuples\n"),
            std::string::npos)
      << table;
  EXPECT_EQ(shown(wide, DisplayMode::kTable, {200, true}).find("marks"), std::string::npos);
  // However narrow the window, a column keeps room for a few characters.
  std::string narrow = shown(wide, DisplayMode::kTable, {5, false});
  EXPECT_NE(narrow.find("| VAR... | VAR... |\n"), std::string::npos) << narrow;
  EXPECT_NE(narrow.find("| xxx... |\n"), std::string::npos) << narrow;
}

TEST(DisplayModesTest, CsvQuotesWhatWouldBreakAField) {
  Relation r = makeRelation("R", {"a", "b,c"},
                            {{"plain", "with,comma"}, {"say \"hi\"", "two\nlines"}, {"", "x\r"}});
  EXPECT_EQ(shown(r, DisplayMode::kCsv),
            "a,\"b,c\"\r\n"
            "plain,\"with,comma\"\r\n"
            "\"say \"\"hi\"\"\",\"two\nlines\"\r\n"
            ",\"x\r\"\r\n");
  // A record of one empty field is quoted, or it would read as no record at all.
  EXPECT_EQ(shown(makeRelation("S", {"a"}, {{""}, {"b"}}), DisplayMode::kCsv),
            "a\r\n\"\"\r\nb\r\n");
}

TEST(DisplayModesTest, MarkdownAndLatexEscapeTheirOwnCharacters) {
  Relation r = makeRelation("R", {"a|b"}, {{"x|y\\z"}});
  EXPECT_EQ(shown(r, DisplayMode::kMarkdown), "| a\\|b |\n| --- |\n| x\\|y\\\\z |\n");
  EXPECT_EQ(shown(pets(), DisplayMode::kMarkdown),
            "| Name | Age |\n| --- | ---: |\n| Rex | 3 |\n| \xe7\x8c\xab | 12 |\n"
            "| Zoe\xcc\x81 | 5 |\n");
  EXPECT_EQ(latexEscaped("50% & $x_1$ {a} #~^\\<|>"),
            "50\\% \\& \\$x\\_1\\$ \\{a\\} \\#\\textasciitilde{}\\textasciicircum{}"
            "\\textbackslash{}\\textless{}\\textbar{}\\textgreater{}");
  // What a default document cannot set: \textquotedbl needs a font encoding of its own.
  EXPECT_EQ(latexEscaped("\"hi\"\xc2\x9b\xe7\x8c\xab\xc3\xa9\xff"),
            "\\texttt{\"}hi\\texttt{\"}\\texttt{U+009B}\\texttt{U+732B}\xc3\xa9\\texttt{0xFF}");
  EXPECT_EQ(shown(makeRelation("R", {"a_b", "c"}, {{"1", "x&y"}}), DisplayMode::kLatex),
            "\\begin{tabular}{ll}\n\\hline\na\\_b & c \\\\\n\\hline\n1 & x\\&y \\\\\n\\hline\n"
            "\\end{tabular}\n");
}

TEST(DisplayModesTest, ColumnsIsTheRelationsOwnDisplay) {
  Relation food = foodTable();
  EXPECT_EQ(shown(food, DisplayMode::kColumns), captureOutput([&] { food.display(); }));
}

TEST(DisplayModesTest, NamesReadInAnyCase) {
  EXPECT_EQ(displayModeNamed("table"), DisplayMode::kTable);
  EXPECT_EQ(displayModeNamed("Csv"), DisplayMode::kCsv);
  EXPECT_EQ(displayModeNamed("LATEX"), DisplayMode::kLatex);
  EXPECT_EQ(displayModeNamed("box"), std::nullopt);
  EXPECT_EQ(displayModeNames(), "columns, table, markdown, csv or latex");
  for (DisplayMode mode : {DisplayMode::kColumns, DisplayMode::kMarkdown})
    EXPECT_EQ(displayModeNamed(displayModeName(mode)), mode);
}

}  // namespace

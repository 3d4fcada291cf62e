#include "table/display_modes.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "base/ascii_case.h"
#include "base/cancellation.h"
#include "base/messages.h"
#include "base/text_width.h"
#include "base/visible_controls.h"
#include "table/latex_text.h"

namespace {

// Calls row(i) for each tuple, looking at the cancellation flag between strides.
template <typename Row>
void forEachTuple(const Relation& relation, Row row) {
  cancellation::forEachIndex(relation.tupleCount(), row);
}

bool isInteger(const Attribute& column) { return column.isInteger(); }

// TABLE: the borders of one style.
struct Borders {
  std::string_view horizontal, vertical;
  // Left, middle and right joints of the top, the rule under the header and the bottom.
  std::array<std::string_view, 3> top, middle, bottom;
  std::string_view ellipsis;
};
constexpr Borders kBoxDrawing{"─", "│", {"┌", "┬", "┐"}, {"├", "┼", "┤"}, {"└", "┴", "┘"}, "…"};
constexpr Borders kAscii{"-", "|", {"+", "+", "+"}, {"+", "+", "+"}, {"+", "+", "+"}, "..."};

// A column is never cut narrower than this, however small the window.
constexpr std::size_t kNarrowest = 6;

class TableView {
 public:
  TableView(const Relation& relation, const DisplayFrame& frame, Output& sink)
      : relation_(relation),
        borders_(frame.boxDrawing ? kBoxDrawing : kAscii),
        sink_(sink),
        columns_(relation.attributes().size()),
        width_(frame.width) {
    measure();
    fit(frame.width);
  }

  void write() {
    sink_ << relation_.tableName() << '\n';
    if (!columns_.empty()) {
      rule(borders_.top);
      row([&](std::size_t j) { return relation_.attribute(j).name(); }, /*header=*/true);
      row([&](std::size_t j) { return std::string_view(types_[j]); }, /*header=*/true);
      rule(borders_.middle);
      forEachTuple(relation_, [&](std::size_t i) {
        row([&](std::size_t j) { return relation_.attribute(j).cell(i); }, /*header=*/false);
      });
      rule(borders_.bottom);
    }
    if (cut_ > 0) sink_ << messages::valuesCut(cut_, borders_.ellipsis, width_);
    sink_ << messages::tuples(relation_.tupleCount()) << '\n';
  }

 private:
  // The widest text of each column: its name, its type, its values.
  void measure() {
    types_.reserve(columns_.size());
    for (std::size_t j = 0; j < columns_.size(); ++j) {
      const Attribute& column = relation_.attribute(j);
      types_.push_back(column.displayedType());
      std::size_t widest =
          std::max(displayWidth(visible(column.name())), displayWidth(visible(types_[j])));
      column.forEachValue(column.valueCount(), [&](std::size_t, std::string_view value) {
        widest = std::max(widest, displayWidth(visible(value)));
      });
      columns_[j] = widest;
    }
  }

  // Narrows the widest columns, all to one width, until the table fits `width` (when it can):
  // "│ " before each column, " " after it and "│" at the end.
  void fit(std::size_t width) {
    std::size_t frame = 3 * columns_.size() + 1;
    auto total = [&] { return std::accumulate(columns_.begin(), columns_.end(), frame); };
    if (width == 0 || total() <= width) return;
    std::size_t cap = *std::max_element(columns_.begin(), columns_.end());
    std::vector<std::size_t> natural = columns_;
    auto capped = [&](std::size_t c) {
      std::size_t sum = frame;
      for (std::size_t w : natural) sum += std::min(w, c);
      return sum;
    };
    // The widest cap that fits, found by halving.
    std::size_t low = kNarrowest, high = cap;
    while (low < high) {
      std::size_t mid = (low + high + 1) / 2;
      if (capped(mid) <= width)
        low = mid;
      else
        high = mid - 1;
    }
    for (std::size_t& w : columns_) w = std::min(w, low);
    // What the cap left over goes to the columns it narrowed, a column each.
    std::size_t spare = width > total() ? width - total() : 0;
    for (std::size_t j = 0; j < columns_.size() && spare > 0; ++j)
      if (columns_[j] < natural[j]) ++columns_[j], --spare;
  }

  void rule(const std::array<std::string_view, 3>& joints) {
    for (std::size_t j = 0; j < columns_.size(); ++j) {
      sink_ << (j == 0 ? joints[0] : joints[1]);
      for (std::size_t k = 0; k < columns_[j] + 2; ++k) sink_ << borders_.horizontal;
    }
    sink_ << joints[2] << '\n';
  }

  template <typename Text>
  void row(Text text, bool header) {
    for (std::size_t j = 0; j < columns_.size(); ++j) {
      sink_ << borders_.vertical << ' ';
      auto value = text(j);
      cell(visible(value), columns_[j], header, !header && isInteger(relation_.attribute(j)));
      sink_ << ' ';
    }
    sink_ << borders_.vertical << '\n';
  }

  // The text padded to `width`, numbers to the right; a text too wide is cut and ends in the
  // ellipsis. Of the cut texts, the values are counted.
  void cell(std::string_view text, std::size_t width, bool header, bool right) {
    std::size_t shown = displayWidth(text);
    std::string_view ellipsis;
    if (shown > width) {
      ellipsis = borders_.ellipsis;
      std::size_t room = width - displayWidth(ellipsis);
      text = fittingPrefix(text, room);
      shown = displayWidth(text) + displayWidth(ellipsis);
      cut_ += header ? 0 : 1;
    }
    if (right) pad(width - shown);
    sink_ << text << ellipsis;
    if (!right) pad(width - shown);
  }

  // The text as the sink shows it, measured and cut as shown: its controls in their visible
  // form when the sink shows them so. Valid until the next call.
  std::string_view visible(std::string_view text) {
    const auto& encoding = sink_.controlsShown();
    if (!encoding || !visible_controls::present(text, *encoding)) return text;
    visible_ = visible_controls::shown(text, *encoding);
    return visible_;
  }

  void pad(std::size_t blanks) {
    static constexpr std::string_view kBlanks = "                                ";
    for (; blanks > kBlanks.size(); blanks -= kBlanks.size()) sink_ << kBlanks;
    sink_ << kBlanks.substr(0, blanks);
  }

  const Relation& relation_;
  const Borders& borders_;
  Output& sink_;
  std::vector<std::size_t> columns_;  // the width of each
  std::vector<std::string> types_;
  std::size_t width_;
  std::size_t cut_ = 0;
  std::string visible_;
};

// MARKDOWN: a pipe table; a "|" in a value is escaped, and numbers are aligned right.
void markdownCell(std::string_view text, Output& sink) {
  sink << "| ";
  for (std::size_t start = 0;;) {
    std::size_t special = text.find_first_of("|\\", start);
    sink << text.substr(start, special - start);
    if (special == std::string_view::npos) break;
    sink << '\\' << text[special];
    start = special + 1;
  }
  sink << ' ';
}

void writeMarkdown(const Relation& relation, Output& sink) {
  const std::vector<Attribute>& columns = relation.attributes();
  if (columns.empty()) return;
  for (const Attribute& column : columns) markdownCell(column.name(), sink);
  sink << "|\n";
  for (const Attribute& column : columns) sink << (isInteger(column) ? "| ---: " : "| --- ");
  sink << "|\n";
  forEachTuple(relation, [&](std::size_t i) {
    for (const Attribute& column : columns) markdownCell(column.cell(i).view(), sink);
    sink << "|\n";
  });
}

// CSV: records ended by CR LF; a field holding a comma, a quote or a line break is quoted, its
// quotes doubled. A record of one empty field is quoted too, or it would read as no record.
void csvField(std::string_view text, bool alone, Output& sink) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos && !(alone && text.empty())) {
    sink << text;
    return;
  }
  sink << '"';
  for (char c : text) {
    if (c == '"') sink << '"';
    sink << c;
  }
  sink << '"';
}

template <typename Text>
void csvRecord(std::size_t fields, Text text, Output& sink) {
  for (std::size_t j = 0; j < fields; ++j) {
    if (j > 0) sink << ',';
    auto value = text(j);
    csvField(value, fields == 1, sink);
  }
  sink << "\r\n";
}

void writeCsv(const Relation& relation, Output& sink) {
  std::size_t fields = relation.attributes().size();
  if (fields == 0) return;
  csvRecord(
      fields, [&](std::size_t j) { return relation.attribute(j).name(); }, sink);
  forEachTuple(relation, [&](std::size_t i) {
    csvRecord(
        fields, [&](std::size_t j) { return relation.attribute(j).cell(i); }, sink);
  });
}

// LATEX: a tabular, numbers aligned right, rules above and below the header.
void writeLatex(const Relation& relation, Output& sink) {
  const std::vector<Attribute>& columns = relation.attributes();
  if (columns.empty()) return;
  sink << "\\begin{tabular}{";
  for (const Attribute& column : columns) sink << (isInteger(column) ? 'r' : 'l');
  sink << "}\n\\hline\n";
  auto line = [&](auto text) {
    for (std::size_t j = 0; j < columns.size(); ++j) {
      auto value = text(j);
      sink << (j == 0 ? "" : " & ") << latexEscaped(value);
    }
    sink << " \\\\\n";
  };
  line([&](std::size_t j) { return columns[j].name(); });
  sink << "\\hline\n";
  forEachTuple(relation,
               [&](std::size_t i) { line([&](std::size_t j) { return columns[j].cell(i); }); });
  sink << "\\hline\n\\end{tabular}\n";
}

}  // namespace

std::optional<DisplayMode> displayModeNamed(std::string_view name) {
  for (std::size_t k = 0; k < kDisplayModeWords.size(); ++k)
    if (ascii::sameIgnoringCase(name, kDisplayModeWords[k])) return static_cast<DisplayMode>(k);
  return std::nullopt;
}

std::string_view displayModeName(DisplayMode mode) {
  return kDisplayModeWords[static_cast<std::size_t>(mode)];
}

std::string displayModeNames() {
  std::string names;
  for (std::size_t k = 0; k < kDisplayModeWords.size(); ++k) {
    if (k > 0) names += k + 1 == kDisplayModeWords.size() ? " or " : ", ";
    for (char c : kDisplayModeWords[k]) names += ascii::lowered(c);
  }
  return names;
}

void render(const Relation& relation, DisplayMode mode, const DisplayFrame& frame, Output& sink) {
  switch (mode) {
    case DisplayMode::kColumns:
      return relation.display(sink);
    case DisplayMode::kTable:
      return TableView(relation, frame, sink).write();
    case DisplayMode::kMarkdown:
      return writeMarkdown(relation, sink);
    case DisplayMode::kCsv:
      return writeCsv(relation, sink);
    case DisplayMode::kLatex:
      return writeLatex(relation, sink);
  }
}

std::size_t renderedLines(const Relation& relation, DisplayMode mode) {
  // The lines around the tuples' own: TABLE's name, rules, header rows and counts.
  constexpr std::array<std::size_t, 5> kAround{0, 8, 2, 1, 6};
  if (mode == DisplayMode::kColumns)
    return relation.attributes().size() * (relation.tupleCount() + 5) + 3;
  return relation.tupleCount() + kAround[static_cast<std::size_t>(mode)];
}

namespace {

// The text-mode form of a character that means something to LaTeX, or nullptr for one that
// stands for itself.
const char* latexForm(char c) {
  switch (c) {
    case '\\':
      return "\\textbackslash{}";
    case '{':
      return "\\{";
    case '}':
      return "\\}";
    case '$':
      return "\\$";
    case '&':
      return "\\&";
    case '#':
      return "\\#";
    case '%':
      return "\\%";
    case '_':
      return "\\_";
    case '^':
      return "\\textasciicircum{}";
    case '~':
      return "\\textasciitilde{}";
    case '<':
      return "\\textless{}";
    case '>':
      return "\\textgreater{}";
    case '|':
      return "\\textbar{}";
    case '"':
      return "\\texttt{\"}";  // the straight quote of the default fonts
    case '\'':
      return "\\textquotesingle{}";
    case '`':
      return "\\textasciigrave{}";
    case '-':
      return "-{}";  // no ligature of two or three
    default:
      return nullptr;
  }
}

}  // namespace

namespace {

// One character of `text`, `c`, as LaTeX sets it literally.
std::string latexCharacter(std::string_view text, const Utf8Char& c) {
  if (!c.valid) return latexByte(static_cast<unsigned char>(text.front()));
  if (c.point >= 0x80)
    return latexSetsAsItIs(c.point) ? std::string(text) : latexCodePoint(c.point);
  if (const char* form = latexForm(text.front())) return form;
  if (latexSetsAsItIs(c.point)) return std::string(text);
  // A control character would end the document or mean nothing: shown as its code.
  return "\\textasciicircum{}" + std::to_string(c.point);
}

}  // namespace

std::string latexEscaped(std::string_view text) {
  std::string escaped;
  while (!text.empty()) {
    Utf8Char c = decodeUtf8(text);
    escaped += latexCharacter(text.substr(0, c.length), c);
    text.remove_prefix(c.length);
  }
  return escaped;
}

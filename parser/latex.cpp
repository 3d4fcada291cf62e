/*
 * Turns a plan tree into LaTeX math by recursion: written() picks a form for the node's kind and
 * puts the texts of its children into it, while condition() walks the chain of comparisons under a
 * selection. One Writer goes through a whole formula, typesetting names and values and gathering
 * the % comments that they and refused operations call for. Its comments are therefore complete
 * only once the tree has been written.
 */
#include "parser/latex.h"

#include <algorithm>

#include "base/text_width.h"
#include "engine/integer.h"
#include "table/display_modes.h"
#include "table/latex_text.h"

namespace {

namespace texts {
constexpr std::string_view kRefusedUnion =
    "% a union is refused (the column names differ): the formula shows its left operand\n";
constexpr std::string_view kRefusedDifference =
    "% a difference is refused (the column names differ): the formula shows its left operand\n";
constexpr std::string_view kCodePoints =
    "% U+... stands for a character that pdflatex sets only with a package for its script "
    "(CJKutf8 for CJK text) or that it cannot set at all (emoji, controls)\n";
}  // namespace texts

// Ranges rather than std::isalnum: the locale plays no part, and a byte of a multibyte character,
// negative where char is signed, falls outside them all.
bool isAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One character of a name in math mode, as \mathrm sets it: letters and digits as they are,
// the characters that LaTeX escapes alike in math, and any other as text in an \mbox.
std::string mathCharacter(std::string_view character) {
  // The character must not be empty, since its first byte is read before its size is looked at.
  char c = character.front();
  if (character.size() == 1 && isAlphanumeric(c)) return std::string(character);
  if (character.size() == 1 && std::string_view("_{}#$%&").find(c) != std::string_view::npos)
    return std::string{'\\', c};
  // A blank comes here too: math mode drops spaces, and the box keeps them.
  return "\\mbox{" + latexEscaped(character) + "}";
}

// The LaTeX of one formula, and what it says in comments.
class Writer {
 public:
  std::string name(std::string_view text) { return "\\mathrm{" + mathText(text) + "}"; }

  // 'VALUE', between the typeset quotes: ` is the opening one in math too, "7027 the closing.
  std::string value(std::string_view text) {
    return "\\mathrm{`" + mathText(text) + "\\mathchar\"7027}";
  }

  void note(std::string_view comment) {
    if (comments_.find(comment) == std::string::npos) comments_ += comment;
  }

  std::string comments() const { return comments_; }

 private:
  std::string mathText(std::string_view text) {
    std::string math;
    while (!text.empty()) {
      Utf8Char c = decodeUtf8(text);
      if (c.point >= 0x80 && !latexSetsAsItIs(c.point)) note(texts::kCodePoints);
      math += mathCharacter(text.substr(0, c.length));
      text.remove_prefix(c.length);
    }
    return math;
  }

  std::string comments_;
};

std::string list(Writer& w, const std::vector<std::string>& names) {
  std::string text;
  // name() never returns an empty text, so an empty list means the first name, which takes no
  // comma.
  for (const std::string& n : names) text.append(text.empty() ? "" : ", ").append(w.name(n));
  return text;
}

std::string comparison(Writer& w, const PlanComparison& c) {
  if (c.effect != PlanComparison::Effect::kFilters) return "\\mathrm{true}";
  std::string right;
  // A column on the right is set as a name. A literal becomes a bare number only if the comparison
  // is an ordering and the literal reads as an integer; otherwise it is quoted, so 5 without
  // ordering gives '5'.
  if (c.rightColumn >= 0)
    right = w.name(c.right);
  else if (std::optional<std::int32_t> number = toInteger(c.literal); c.ordering && number)
    right = std::to_string(*number);
  else
    right = w.value(c.literal);
  return w.name(c.left) + " " + std::string(spellingOf(*c.comparison).latex) + " " + right;
}

std::string condition(Writer& w, const PlanNode& level) {
  std::string text = comparison(w, level.comparison);
  Connective connective = level.comparison.connective;
  if (connective == Connective::kNone || level.children.empty()) return text;
  const PlanNode& rest = level.children.front();
  // a and (b or c) gets parentheses, as the connective changes; a and b and c gets none, and
  // neither does a last comparison whose connective is kNone.
  bool mixed =
      rest.comparison.connective != Connective::kNone && rest.comparison.connective != connective;
  std::string inner = condition(w, rest);
  return text + (connective == Connective::kAnd ? " \\land " : " \\lor ") +
         (mixed ? "(" + inner + ")" : inner);
}

struct Written {
  std::string text;
  bool binary = false;  // an operator at its top, to be parenthesised as an operand
};

Written written(Writer& w, const PlanNode& node);

std::string operand(Writer& w, const PlanNode& node) {
  Written form = written(w, node);
  // Union, difference and product get parentheses as operands, so A - (B - C) keeps its grouping;
  // the other forms bring their own or need none.
  return form.binary ? "(" + form.text + ")" : form.text;
}

// The names of a projection that took a column, in order; those that took none are skipped.
std::vector<std::string> projected(const PlanNode& node) {
  std::vector<std::string> names;
  const std::vector<PlanColumn>& input = node.children.front().columns;
  // Names a, x, a over columns a and b give a, a: order and repeats stay.
  for (const std::string& n : node.names)
    if (std::any_of(input.begin(), input.end(), [&](const PlanColumn& c) { return c.name == n; }))
      names.push_back(n);
  return names;
}

Written combination(Writer& w, const PlanNode& node) {
  using Kind = PlanNode::Kind;
  if (node.refused) {
    w.note(node.kind == Kind::kUnion ? texts::kRefusedUnion : texts::kRefusedDifference);
    // The left operand's own form is returned, binary flag included: if it is a product, an
    // enclosing union still parenthesises it.
    return written(w, node.children[0]);
  }
  std::string op = node.kind == Kind::kUnion        ? " \\cup "
                   : node.kind == Kind::kDifference ? " - "
                                                    : " \\times ";
  return {operand(w, node.children[0]) + op + operand(w, node.children[1]), true};
}

Written written(Writer& w, const PlanNode& node) {
  using Kind = PlanNode::Kind;
  switch (node.kind) {
    case Kind::kStored:
      return {w.name(node.name)};
    case Kind::kStandIn:
      return {node.standIn.empty() ? "\\emptyset" : w.name(node.standIn)};
    case Kind::kNothing:
    case Kind::kLevel:
      return {"\\emptyset"};
    case Kind::kSelect: {
      std::string cond = condition(w, node.children[1]);
      // The parentheses written here already enclose the operand, so its text is used without
      // looking at the binary flag.
      return {"\\sigma_{" + cond + "}(" + written(w, node.children[0]).text + ")"};
    }
    case Kind::kProject: {
      std::string names = list(w, projected(node));
      return {"\\pi_{" + names + "}(" + written(w, node.children[0]).text + ")"};
    }
    case Kind::kRename: {
      std::string names = list(w, node.names);
      return {"\\rho_{" + names + "}(" + written(w, node.children[0]).text + ")"};
    }
    case Kind::kUnion:
    case Kind::kDifference:
    case Kind::kProduct:
      return combination(w, node);
  }
  return {};
}

}  // namespace

LatexFormula latexOf(const PlanNode& root) {
  Writer w;
  std::string math = written(w, root).text;
  return {math, w.comments()};
}

LatexFormula latexOf(std::string_view target, const PlanNode& root) {
  Writer w;
  // The target goes first, so that a note for its name precedes those of the tree.
  std::string left = w.name(target);
  std::string math = left + " \\leftarrow " + written(w, root).text;
  return {math, w.comments()};
}

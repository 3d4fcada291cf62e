/*
 * Replays a save file through the session and prints its assignments as LaTeX formulas. For each
 * line that forEachLineOf hands over, line() runs the statement muted, takes the last tree that
 * evaluated_ heard during the run, and appends a formula or a % comment to body_. The body is
 * printed only after the whole file has been read, so a read error leaves no partial document.
 */
#include "parser/latex_document.h"

#include <string>

#include "base/output.h"
#include "parser/file_translation.h"
#include "parser/latex.h"
#include "parser/statement_words.h"
#include "parser/tokenizer.h"

namespace {

namespace texts {
constexpr std::string_view kBegin =
    "\\documentclass{article}\n"
    "\\begin{document}\n"
    "% Written by relsh --latex: the assignments of a save file, in order.\n";
constexpr std::string_view kEnd = "\\end{document}\n";
constexpr std::string_view kRefused = ": relsh refuses this assignment";
constexpr std::string_view kStops = ": the replay stops here; the lines after it are not run";
}  // namespace texts

class Document {
 public:
  explicit Document(Session& session) : session_(session), evaluated_(session) {}

  void line(std::size_t number, std::string_view line) {
    TokenList tokens = tokenize(line);
    if (stopped_ || tokens.empty()) return;
    // As in --sql, an OPEN is not followed (its file is a document of its own), and a SAVE
    // writes nothing.
    if (Statement statement = statementOf(tokens);
        statement == Statement::kOpen || statement == Statement::kSave)
      return;
    bool assignment = isAssignment(tokens);
    // Trees left by an earlier line must not pass for this one's: back() below is to be the tree
    // of this assignment.
    evaluated_.clear();
    Outcome outcome = runMuted(session_, line);
    stopped_ = endsEnclosingStatement(outcome);
    if (stopped_ || (assignment && outcome != Outcome::kDone))
      body_ += "% line " + std::to_string(number) +
               std::string(stopped_ ? texts::kStops : texts::kRefused) + "\n";
    if (!assignment || outcome != Outcome::kDone || evaluated_.trees().empty()) return;
    LatexFormula formula = latexOf(tokens[0], evaluated_.trees().back());
    // The line feeds matter: each comment ends in one, so \end{equation} is not swallowed by a %,
    // and no blank line arises without comments, which an equation would not allow.
    body_ += "\\begin{equation}\n" + formula.math + "\n" + formula.comments + "\\end{equation}\n";
  }

  const std::string& body() const { return body_; }

 private:
  Session& session_;
  EvaluatedTrees evaluated_;
  std::string body_;
  bool stopped_ = false;
};

}  // namespace

int writeLatexDocument(std::string_view path, Session& session) {
  Document document(session);
  int error = forEachLineOf(
      path, [&](std::size_t number, std::string_view line) { document.line(number, line); });
  if (error != 0) return error;
  out() << texts::kBegin << document.body() << texts::kEnd;
  return 0;
}

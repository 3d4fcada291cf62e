/*
 * Turns a Notice, the cause of a mistake or the report of something done, into the sentence shown
 * for it. noticeText and hintText visit the variant and go through worded, which calls the text
 * overload for that cause. An overload whose fix is an edit hands a Mend to a Writer, which
 * applies it to the tokens of the statement and quotes the whole corrected line, or only the
 * changed part when there is no line or the edit does not fit it. Everything here only builds
 * strings; no statement is run or altered.
 */
#include "app/hints.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "parser/mistakes.h"
#include "parser/statement_words.h"

namespace {

// The default separator suits prose; a list meant to be typed back passes " , ", since a comma is
// a token of its own.
std::string listed(const std::vector<std::string>& names, std::string_view between = ", ") {
  std::string list;
  for (const std::string& name : names) list.append(list.empty() ? "" : between).append(name);
  return list;
}

// What was probably meant by an operator or connective that is none.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kMeant{{
    {"=", "=="},
    {"<>", "!="},
    {"=!", "!="},
    {"=<", "<="},
    {"=>", ">="},
    {"and", "&&"},
    {"AND", "&&"},
    {"&", "&&"},
    {"or", "||"},
    {"OR", "||"},
    {"|", "||"},
    {"not", "!="},
    {"eq", "=="},
    {"===", "=="},
}};

// The operator or connective probably meant by one that is none, or empty.
std::string_view meantBy(std::string_view written) {
  // The match is exact: "and" and "AND" are in the table, "And" is not and gives an empty answer.
  for (const auto& [typo, word] : kMeant)
    if (typo == written) return word;
  return {};
}

// A fix as an edit of the statement: the run of tokens `from` becomes `to`, where it is first
// found, everywhere, or where it is last.
enum class Where { kFirst, kEverywhere, kLast };
// `from` is cut into tokens before it is looked for, so it matches whole tokens and never part of
// one. `to` goes in as it stands and may hold several tokens.
struct Mend {
  std::string from, to;
  Where where = Where::kFirst;
};

// Where the run `run` of `tokens` stands, each place it does.
std::vector<std::size_t> placesOf(const std::vector<std::string_view>& run,
                                  const std::vector<std::string_view>& tokens) {
  // Places never overlap: the run "a a" in "a a a" is found at 0 only, because 1 is less than 0 +
  // 2. An empty run is found nowhere, so a Mend with an empty `from` changes nothing. The bound is
  // written as a sum because the difference of two unsigned sizes would wrap for a run longer than
  // the line.
  std::vector<std::size_t> places;
  for (std::size_t i = 0; !run.empty() && i + run.size() <= tokens.size(); ++i)
    if (std::equal(run.begin(), run.end(), tokens.begin() + static_cast<std::ptrdiff_t>(i)) &&
        (places.empty() || i >= places.back() + run.size()))
      places.push_back(i);
  return places;
}

// The views are used after `list` is gone, so the caller has to keep `text` alive as long as it
// uses them.
std::vector<std::string_view> tokensOf(std::string_view text) {
  TokenList list(text);
  return std::vector<std::string_view>(list.begin(), list.end());
}

// `line` mended, its tokens joined by single blanks; empty when `mend.from` is not in it.
std::string mended(std::string_view line, const Mend& mend) {
  std::vector<std::string_view> tokens = tokensOf(line);
  std::vector<std::string_view> run = tokensOf(mend.from);
  std::vector<std::size_t> places = placesOf(run, tokens);
  if (places.empty()) return {};
  // Both erasures need at least one place, which the return above ensures.
  if (mend.where == Where::kFirst) places.erase(places.begin() + 1, places.end());
  if (mend.where == Where::kLast) places.erase(places.begin(), places.end() - 1);
  std::string text;
  auto place = places.begin();
  // At a place the replacement is written once and the whole run is skipped; elsewhere one token
  // is copied. `here` counts as 0 or 1 when added to `place`. Since places do not overlap, `i`
  // lands exactly on each one; stepping past one would leave `place` stuck and the later ones
  // unmended.
  for (std::size_t i = 0; i < tokens.size();) {
    bool here = place != places.end() && *place == i;
    text.append(text.empty() ? "" : " ").append(here ? std::string_view(mend.to) : tokens[i]);
    i += here ? run.size() : 1;
    place += here;
  }
  return text;
}

// How a hint says what to write: the whole statement mended when it is known, so that it can be
// typed in its place; else the part that changes.
class Writer {
 public:
  // Only a view is kept, so the line must outlive the Writer.
  explicit Writer(std::string_view line) : line_(line) {}
  std::string write(std::string_view part, const Mend& mend) const {
    return orPart("write " + std::string(part), mend);
  }
  // "write" and the statement mended, or `part` as it stands.
  std::string orPart(std::string part, const Mend& mend) const {
    // An empty result means no line was given or `from` is not in it; `part` is then returned with
    // no "write" before it, which is why write() adds its own.
    std::string whole = line_.empty() ? std::string() : mended(line_, mend);
    return whole.empty() ? part : "write " + whole;
  }

 private:
  std::string_view line_;
};

// "write ==" for a mistyped operator or connective, `otherwise` when none is meant.
std::string meant(std::string_view written, std::string_view otherwise, const Writer& writer) {
  std::string_view word = meantBy(written);
  if (word.empty()) return std::string(otherwise);
  // Every occurrence is mended, as the same slip tends to recur: in select ( a = "1" && b = "2" )
  // R ; both = become ==. Other slips in the line stay, since a Mend carries one replacement.
  return writer.write(word, {std::string(written), std::string(word), Where::kEverywhere});
}

// One wording a cause: a cause without one does not compile.
using namespace notice;

std::string text(const CommandWordCase& n, const Writer& writer) {
  // Only the first occurrence changes, so in "show show ;" the relation name keeps its case.
  return "command words are upper case: " +
         writer.write(n.word + ", not " + n.typed, {n.typed, n.word});
}

std::string text(const AlgebraWordCase& n, const Writer& writer) {
  // Algebra words can recur in nested expressions, so each occurrence is changed, unlike a command
  // word.
  return listedAlgebraWords() + " are lower case: " +
         writer.write(n.word + ", not " + n.typed, {n.typed, n.word, Where::kEverywhere});
}

std::string text(const NotAStatement& n) {
  return n.first + " begins no statement: a statement begins with a command word (" +
         listedCommandWords() + " ...) or reads NAME <- expression ; HELP ; shows them";
}

std::string text(const SemicolonAttached& n, const Writer& writer) {
  // `last` has to end in the attached semicolon, as its final character is cut off: "R;" becomes
  // "R ;".
  std::string apart = n.last.substr(0, n.last.size() - 1) + " ;";
  return "the final ; is a token of its own, with a blank before it: " +
         writer.orPart("... " + apart, {n.last, apart, Where::kLast});
}

std::string text(const NoFinalSemicolon& n, const Writer& writer) {
  // The last occurrence is the one to extend: COMPARE R R becomes COMPARE R R ; while mending the
  // first would put the semicolon between the two names.
  return "a statement is one line and ends with a ; of its own, after a blank: " +
         writer.orPart("... " + n.last + " ;", {n.last, n.last + " ;", Where::kLast});
}

std::string text(const RelationNotStored& n) {
  std::string text = "no relation named " + n.name + " is stored";
  if (n.closest.empty()) return text + " (names are case-sensitive; HELP ; lists the stored ones)";
  return text + "; the closest: " + listed(n.closest);
}

std::string text(const AttributeNotFound& n) {
  std::string text = n.relation + " has no column " + n.name;
  if (n.columns.empty()) return text + "; it has no columns at all";
  return text + "; its columns: " + listed(n.columns);
}

// A value in double quotes; 'Oslo' was quoted the way other languages quote.
std::string doubleQuoted(std::string_view value) {
  // The size test keeps a lone ' from counting as both its opening and its closing quote; it is
  // then quoted as a value itself.
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
    value = value.substr(1, value.size() - 2);
  return "\"" + std::string(value) + "\"";
}

std::string text(const UnquotedOperand& n, const Writer& writer) {
  std::string quoted = doubleQuoted(n.operand);
  return n.operand +
         " is neither a column nor a quoted value, so nothing was filtered from there on; " +
         writer.write(quoted, {n.operand, quoted, Where::kEverywhere});
}

std::string text(const BlankInValue& n) {
  // substr(1) drops the opening quote: for "New York" the literal is "New and the next token
  // York", so the value is given as New. The literal must not be empty, or substr throws.
  return "a value holds no blank: " + n.literal + " " + n.next +
         " are two tokens, so the value is " + n.literal.substr(1) +
         " and the condition ended at " + n.next;
}

std::string text(const UnknownOperator& n, const Writer& writer) {
  return n.op + " is no comparison operator, so it filtered nothing; " +
         meant(n.op, "the operators are == != < <= > >=", writer);
}

std::string text(const UnknownConnective& n, const Writer& writer) {
  return n.token + " is no connective, so the condition ended before it; " +
         meant(n.token, "join comparisons with && or ||", writer);
}

std::string text(const TargetExists& n) {
  std::string text = "a relation named " + n.target +
                     " was stored already: the new one is stored after it, and SHOW " + n.target +
                     " ; and OPEN of a save file find the older one";
  // An older relation made just before can be taken back, by one UNDO inside a replay and by two
  // outside it. In any other case UNDO is not suggested, only another name.
  if (n.olderJustMade && n.inReplay) return text + "; UNDO ; takes back the whole OPEN";
  if (n.olderJustMade)
    return text + "; UNDO ; twice takes back this statement and the one that made the older " +
           n.target + ", then type this one again";
  return text + "; store the new one under another name";
}

std::string text(const TokensLeftOver& n, const Writer& writer) {
  // With no operand to regroup, no corrected statement can be offered.
  if (n.operand.empty())
    return n.rest + " was not read: the expression ends after its right operand";
  // With read "R union S", beforeOperand "R union", operand "S" and rest "union T", the run "R
  // union S union T" becomes "R union ( S union T )".
  std::string grouped = n.beforeOperand + " ( " + n.operand + " " + n.rest + " )";
  return n.rest + " was not read: one operator is applied at each level; " +
         writer.write(grouped, {n.read + " " + n.rest, grouped});
}

std::string text(const AlgebraWordAsRelation& n) {
  return "only NAME op operand is read after this (, so " + n.word +
         " was looked up as a relation name; store the inner result first (T <- " + n.word +
         " ... ;) and use its name here";
}

std::string text(const NoDataChanged& n) {
  return n.statement + " only checks its syntax: it changes no data";
}

std::string text(const InsertType& n) {
  bool quoted = n.value.starts_with('"');
  // Takes what stands between the quotes: for "5" the closing one is at 2, so one character is
  // taken. Without a closing quote the count is huge and substr stops at the end of the value. A
  // quoted value is told to lose its quotes, a bare one to gain them.
  std::string bare = quoted ? n.value.substr(1, n.value.find('"', 1) - 1) : n.value;
  std::string column = "column " + n.column + " is " + n.type;
  if (quoted) return column + ": its values are written without quotes, " + bare;
  return column + ": its values are written in double quotes, \"" + bare + "\"";
}

std::string text(const ReplayStopped& n) {
  return "the replay of " + n.file + " stopped at its line " + std::to_string(n.line) + "; " +
         std::to_string(n.after) + (n.after == 1 ? " line after it was" : " lines after it were") +
         " not replayed.";
}

std::string text(const GluedTokens& n, const Writer& writer) {
  return "commas, parentheses and operators are tokens of their own, with a blank on each side: " +
         writer.write(n.spaced, {n.typed, n.spaced});
}

std::string text(const NotHere& n) {
  // Whatever was asked other than leaving or help gets the answer about listing and showing
  // relations.
  std::string_view here = n.asked == Asked::kLeave ? "EXIT ; leaves, as Ctrl-D does"
                          : n.asked == Asked::kHelp
                              ? "HELP ; shows the statements and the stored relations"
                              : "HELP ; lists the stored relations, SHOW R ; shows one";
  return n.word + " is no statement here: " + std::string(here);
}

std::string text(const ColumnMisspelt& n) {
  return n.relation + " has no column " + n.name + "; the closest: " + listed(n.closest);
}

std::string text(const BlankInTuple& n, const Writer& writer) {
  return "a value holds no blank: " + n.first + " " + n.second +
         " are two tokens, read as two values; " +
         writer.write("it without the blank, as " + n.first + n.second,
                      {n.first + " " + n.second, n.first + n.second});
}

std::string text(const Form& n) {
  // Any word other than project and rename gets the select form.
  std::string_view form = n.word == "project"  ? "project ( a , b ) R"
                          : n.word == "rename" ? "rename ( x , y ) R"
                                               : "select ( a == \"1\" ) R";
  return "the form is " + std::string(form) +
         ", with a blank on each side of every parenthesis and comma";
}

std::string text(const NotUnionCompatible& n) {
  std::string text = "the columns differ: " + n.left + " has " + listed(n.leftColumns) + " and " +
                     n.right + " has " + listed(n.rightColumns) + "; " +
                     (n.verb == "union" ? "a union" : "a difference") +
                     " needs the same column names in the same order";
  // A rename keeps the number of columns, so it is suggested only when both sides have as many.
  // For left columns a and b and right operand S it reads T <- rename ( a , b ) S ;
  if (n.leftColumns.size() != n.rightColumns.size()) return text;
  // The right operand is a name or a parenthesised NAME op operand: a rename is stored first.
  return text + ": store T <- rename ( " + listed(n.leftColumns, " , ") + " ) " + n.right +
         " ; first and use T in its place";
}

std::string text(const RenameCount& n) {
  return "rename gives " + std::to_string(n.given) + (n.given == 1 ? " name" : " names") + " but " +
         n.relation + " has " + std::to_string(n.columns.size()) +
         (n.columns.size() == 1 ? " column: " : " columns: ") + listed(n.columns) +
         "; one new name a column, in order";
}

std::string text(const OrderingNotInteger& n) {
  return n.column + " is " + n.type + ": " + n.op +
         " compares INTEGER columns only, while == and != compare any";
}

std::string text(const Saved& n) {
  return std::to_string(n.statements) +
         (n.statements == 1 ? " statement was" : " statements were") + " written to " + n.file +
         ".";
}

std::string text(const ClosedInFile& n) {
  return n.relation + " was closed in this run, but " + n.file +
         " holds the statements that made it, so OPEN " + n.name +
         " ; brings it back; UNDO ; of those statements, then SAVE, leaves it out";
}

std::string text(const NameNeeded& n) {
  // Any statement but SAVE is worded as a replay.
  return n.statement + " needs a name: " + n.statement + " NAME ; " +
         (n.statement == wordOf(Statement::kSave) ? "writes" : "replays") +
         " NAME.txt; this one did nothing";
}

std::string text(const TxtAdded& n) {
  // The name must end in the suffix, or the subtraction could wrap. With .txt as the suffix,
  // work.txt gives the base work for the advice, while saveFileName gets the full name, as it did
  // for the statement typed.
  std::string base = n.name.substr(0, n.name.size() - kSaveFileSuffix.size());
  return n.statement + " adds " + std::string(kSaveFileSuffix) + " to the name: " + n.statement +
         " " + base + " ; " + (n.statement == wordOf(Statement::kSave) ? "writes " : "replays ") +
         n.name + ", and this one " +
         (n.statement == wordOf(Statement::kSave) ? "wrote " : "looked for ") +
         saveFileName(n.name);
}

std::string text(const ReplayedAgain& n) {
  return n.file +
         " was replayed already in this run, so its statements ran again: each INSERT "
         "added its tuples a second time, and each CREATE TABLE stored a second relation";
}

std::string text(const ConditionTooShort& n) {
  // An empty condition is put in words, since quoting it would show only a pair of quotes.
  std::string what = n.text.empty() ? std::string("the condition is empty")
                                    : "\"" + n.text + "\" is too short for a comparison";
  return what + ", so every tuple was kept from there on; a comparison reads a == \"1\"";
}

std::string text(const TableStored& n) {
  return "a relation named " + n.name +
         " was stored already: this one is stored after it, every INSERT INTO " + n.name +
         " fills both, and SHOW " + n.name + " ; finds the older one; CLOSE " + n.name +
         " ; first drops the older, or another name keeps them apart";
}

std::string text(const NotAnInteger& n) {
  return n.value + " is no 32-bit integer, yet column " + n.column + " is " +
         std::string(kIntegerType) + ": its values are digits alone, with a sign at most, from " +
         std::to_string(std::numeric_limits<std::int32_t>::min()) + " to " +
         std::to_string(std::numeric_limits<std::int32_t>::max());
}

std::string text(const DuplicatesKept& n) {
  // This counts surplus copies, not the tuples that recur: 5 tuples of which 3 differ give 2, even
  // when both copies are of the same tuple.
  return n.relation + " holds " + std::to_string(n.tuples - n.distinct) +
         (n.tuples - n.distinct == 1 ? " tuple" : " tuples") +
         " more than once: project keeps every tuple it makes, and union the duplicates of its "
         "first operand, so " +
         std::to_string(n.distinct) + " of its " + std::to_string(n.tuples) + " tuples differ";
}

std::string text(const Opened& n) {
  std::string text = std::to_string(n.statements) +
                     (n.statements == 1 ? " statement came from " : " statements came from ") +
                     n.file;
  if (n.made.empty()) return text + ", and made no relation.";
  text += ", and made " + listed(n.made);
  // `made` may be only the start of the list: two names A and B with madeMore 3 read "A, B and 3
  // more".
  if (n.madeMore > 0) text += " and " + std::to_string(n.madeMore) + " more";
  return text + ".";
}

// What a statement did, told rather than hinted at.
template <typename Cause>
constexpr bool kReport = std::is_same_v<Cause, Saved> || std::is_same_v<Cause, Opened>;

// The cause's wording, with its fix written as `writer` writes it when it has one.
template <typename Cause>
std::string worded(const Cause& cause, const Writer& writer) {
  // Chosen while compiling: the overload that takes a writer wins where there is one, and the
  // other branch is discarded, so a cause needs only one of the two.
  if constexpr (requires { text(cause, writer); })
    return text(cause, writer);
  else
    return text(cause);
}

}  // namespace

std::string noticeText(const Notice& notice, std::string_view line) {
  // The wording alone, without the "hint: " that hintText may add.
  return std::visit([&](const auto& cause) { return worded(cause, Writer(line)); }, notice);
}

bool offersUndo(const Notice& notice) {
  // TargetExists is named apart so that it offers UNDO whatever isMistake says of it.
  return isMistake(notice) || std::holds_alternative<TargetExists>(notice);
}

std::string hintText(const Notice& notice, std::string_view line) {
  return std::visit(
      [&](const auto& cause) {
        using Cause = std::decay_t<decltype(cause)>;
        // Saved and Opened tell what was done, so they go without the "hint: " that the other
        // causes get.
        return (kReport<Cause> ? "" : "hint: ") + worded(cause, Writer(line));
      },
      notice);
}

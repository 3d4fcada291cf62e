/*
 * Pins the exact wording of the text made from each notice. One table of notices and expected
 * texts serves two tests: the first compares hintText of the notice alone with the text, the
 * second uses the same rows to prove that no alternative of the Notice variant lacks a row and
 * that no text runs over a line. A test between them has a small table of its own, where hintText
 * also gets the statement as typed and its advice must become that whole statement, mended.
 */
#include "app/hints.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace {

// One row of the table: a notice and the full text it must give when no statement is passed along.
// A cause has several rows where its details change the wording: UnknownOperator gives == for =,
// != for <>, and the list of operators for ~, which has no counterpart to suggest.
struct Case {
  // The member has the same name as the namespace notice, which does no harm: a name before :: is
  // looked up among namespaces and types only, so notice::Saved in the tables still means the
  // namespace.
  Notice notice;
  // The whole text, prefix included. Saved and Opened report what was done and so carry no "hint:"
  // in front, unlike the other rows.
  std::string hint;
};

// Each cause, and the variants its details lead to.
const Case kCases[] = {
    {notice::CommandWordCase{"show", "SHOW"},
     "hint: command words are upper case: write SHOW, not show"},
    {notice::AlgebraWordCase{"SELECT", "select"},
     "hint: select, project and rename are lower case: write select, not SELECT"},
    {notice::NotAStatement{"quit"},
     "hint: quit begins no statement: a statement begins with a command word (CREATE, INSERT, "
     "SHOW, SAVE, OPEN, CLOSE, EXIT ...) or reads NAME <- expression ; HELP ; shows them"},
    {notice::SemicolonAttached{"Food;"},
     "hint: the final ; is a token of its own, with a blank before it: ... Food ;"},
    {notice::NoFinalSemicolon{"Food"},
     "hint: a statement is one line and ends with a ; of its own, after a blank: ... Food ;"},
    {notice::RelationNotStored{"Fod", {"Food", "Foo"}},
     "hint: no relation named Fod is stored; the closest: Food, Foo"},
    {notice::RelationNotStored{"Zz", {}},
     "hint: no relation named Zz is stored (names are case-sensitive; HELP ; lists the stored "
     "ones)"},
    {notice::AttributeNotFound{"Nme", "S", {"Id", "Name"}},
     "hint: S has no column Nme; its columns: Id, Name"},
    {notice::AttributeNotFound{"a", "TEMP", {}},
     "hint: TEMP has no column a; it has no columns at all"},
    {notice::UnquotedOperand{"1"},
     "hint: 1 is neither a column nor a quoted value, so nothing was filtered from there on; "
     "write \"1\""},
    {notice::BlankInValue{"\"Turkey", "Sandwich\""},
     "hint: a value holds no blank: \"Turkey Sandwich\" are two tokens, so the value is Turkey "
     "and the condition ended at Sandwich\""},
    {notice::UnknownOperator{"="},
     "hint: = is no comparison operator, so it filtered nothing; write =="},
    {notice::UnknownOperator{"<>"},
     "hint: <> is no comparison operator, so it filtered nothing; write !="},
    {notice::UnknownOperator{"~"},
     "hint: ~ is no comparison operator, so it filtered nothing; the operators are == != < <= > "
     ">="},
    {notice::UnknownConnective{"and"},
     "hint: and is no connective, so the condition ended before it; write &&"},
    {notice::UnknownConnective{"then"},
     "hint: then is no connective, so the condition ended before it; join comparisons with && or "
     "||"},
    {notice::TargetExists{"X"},
     "hint: a relation named X was stored already: the new one is stored after it, and SHOW X ; "
     "and OPEN of a save file find the older one; store the new one under another name"},
    {notice::TargetExists{"X", /*olderJustMade=*/true},
     "hint: a relation named X was stored already: the new one is stored after it, and SHOW X ; "
     "and OPEN of a save file find the older one; UNDO ; twice takes back this statement and the "
     "one that made the older X, then type this one again"},
    {notice::TargetExists{"X", /*olderJustMade=*/true, /*inReplay=*/true},
     "hint: a relation named X was stored already: the new one is stored after it, and SHOW X ; "
     "and OPEN of a save file find the older one; UNDO ; takes back the whole OPEN"},
    {notice::ReplayedAgain{"school.txt"},
     "hint: school.txt was replayed already in this run, so its statements ran again: each INSERT "
     "added its tuples a second time, and each CREATE TABLE stored a second relation"},
    {notice::ConditionTooShort{""},
     "hint: the condition is empty, so every tuple was kept from there on; a comparison reads "
     "a == \"1\""},
    {notice::ConditionTooShort{"a =="},
     "hint: \"a ==\" is too short for a comparison, so every tuple was kept from there on; a "
     "comparison reads a == \"1\""},
    {notice::TokensLeftOver{"R + S", "- T", "R +", "S"},
     "hint: - T was not read: one operator is applied at each level; write R + ( S - T )"},
    {notice::TokensLeftOver{"R + ( S - T )", "* U", "", ""},
     "hint: * U was not read: the expression ends after its right operand"},
    {notice::TokensLeftOver{"R", "S", "", ""},
     "hint: S was not read: the expression ends after its right operand"},
    {notice::AlgebraWordAsRelation{"select"},
     "hint: only NAME op operand is read after this (, so select was looked up as a relation "
     "name; store the inner result first (T <- select ... ;) and use its name here"},
    {notice::NoDataChanged{"DELETE FROM"},
     "hint: DELETE FROM only checks its syntax: it changes no data"},
    {notice::InsertType{"\"5\"", "Age", "INTEGER"},
     "hint: column Age is INTEGER: its values are written without quotes, 5"},
    {notice::InsertType{"Rex", "Name", "VARCHAR(8)"},
     "hint: column Name is VARCHAR(8): its values are written in double quotes, \"Rex\""},
    {notice::ReplayStopped{"work.txt", 3, 12},
     "hint: the replay of work.txt stopped at its line 3; 12 lines after it were not replayed."},
    {notice::ReplayStopped{"work.txt", 3, 1},
     "hint: the replay of work.txt stopped at its line 3; 1 line after it was not replayed."},
    {notice::GluedTokens{"( 3,\"Cat\",1 )", "( 3 , \"Cat\" , 1 )"},
     "hint: commas, parentheses and operators are tokens of their own, with a blank on each "
     "side: write ( 3 , \"Cat\" , 1 )"},
    {notice::NotHere{"quit", notice::Asked::kLeave},
     "hint: quit is no statement here: EXIT ; leaves, as Ctrl-D does"},
    {notice::NotHere{".help", notice::Asked::kHelp},
     "hint: .help is no statement here: HELP ; shows the statements and the stored relations"},
    {notice::NotHere{".tables", notice::Asked::kList},
     "hint: .tables is no statement here: HELP ; lists the stored relations, SHOW R ; shows one"},
    {notice::ColumnMisspelt{"Sidd", "E", {"Sid"}}, "hint: E has no column Sidd; the closest: Sid"},
    {notice::BlankInTuple{"\"Turkey", "Sandwich\""},
     "hint: a value holds no blank: \"Turkey Sandwich\" are two tokens, read as two values; "
     "write it without the blank, as \"TurkeySandwich\""},
    {notice::Form{"project"},
     "hint: the form is project ( a , b ) R, with a blank on each side of every parenthesis and "
     "comma"},
    {notice::Form{"rename"},
     "hint: the form is rename ( x , y ) R, with a blank on each side of every parenthesis and "
     "comma"},
    {notice::NotUnionCompatible{"union", "S", "T", {"Sid", "Name"}, {"Id", "Name"}},
     "hint: the columns differ: S has Sid, Name and T has Id, Name; a union needs the same "
     "column names in the same order: store T <- rename ( Sid , Name ) T ; first and use T in its "
     "place"},
    {notice::NotUnionCompatible{"diff", "S", "U", {"Sid", "Name"}, {"Sid"}},
     "hint: the columns differ: S has Sid, Name and U has Sid; a difference needs the same "
     "column names in the same order"},
    {notice::RenameCount{2, "S", {"Sid", "Name", "Year"}},
     "hint: rename gives 2 names but S has 3 columns: Sid, Name, Year; one new name a column, in "
     "order"},
    {notice::Saved{"school.txt", 12}, "12 statements were written to school.txt."},
    {notice::Saved{"school.txt", 1}, "1 statement was written to school.txt."},
    {notice::ClosedInFile{"B", "school.txt", "school"},
     "hint: B was closed in this run, but school.txt holds the statements that made it, so OPEN "
     "school ; brings it back; UNDO ; of those statements, then SAVE, leaves it out"},
    {notice::NameNeeded{"SAVE"},
     "hint: SAVE needs a name: SAVE NAME ; writes NAME.txt; this one did nothing"},
    {notice::TxtAdded{"SAVE", "school.txt"},
     "hint: SAVE adds .txt to the name: SAVE school ; writes school.txt, and this one wrote "
     "school.txt.txt"},
    {notice::TxtAdded{"OPEN", "school.txt"},
     "hint: OPEN adds .txt to the name: OPEN school ; replays school.txt, and this one looked for "
     "school.txt.txt"},
    {notice::OrderingNotInteger{"<", "Name", "VARCHAR(20)"},
     "hint: Name is VARCHAR(20): < compares INTEGER columns only, while == and != compare any"},
    {notice::TableStored{"S"},
     "hint: a relation named S was stored already: this one is stored after it, every INSERT "
     "INTO S fills both, and SHOW S ; finds the older one; CLOSE S ; first drops the older, or "
     "another name keeps them apart"},
    {notice::NotAnInteger{"99999999999", "Sid"},
     "hint: 99999999999 is no 32-bit integer, yet column Sid is INTEGER: its values are digits "
     "alone, with a sign at most, from -2147483648 to 2147483647"},
    {notice::DuplicatesKept{"P", 5, 3},
     "hint: P holds 2 tuples more than once: project keeps every tuple it makes, and union the "
     "duplicates of its first operand, so 3 of its 5 tuples differ"},
    {notice::DuplicatesKept{"P", 2, 1},
     "hint: P holds 1 tuple more than once: project keeps every tuple it makes, and union the "
     "duplicates of its first operand, so 1 of its 2 tuples differ"},
    {notice::Opened{"school.txt", 12, {"S", "T"}, 0},
     "12 statements came from school.txt, and made S, T."},
    {notice::Opened{"many.txt", 1, {"A"}, 9},
     "1 statement came from many.txt, and made A and 9 more."},
    {notice::Opened{"empty.txt", 0, {}, 0},
     "0 statements came from empty.txt, and made no relation."},
};

// Several rows differ only in a count or an empty list, to reach each branch of the wording.
// DuplicatesKept with 5 tuples of which 3 differ must say 2 tuples, from 5 - 3, while 2 and 1 must
// say 1 tuple in the singular; a count of 0 takes the plural, as in "0 statements".
// NotUnionCompatible proposes a rename only in the row where both sides have two columns, not
// where they have two and one.
TEST(HintsTest, EachCauseNamesItsFix) {
  // The match is exact, so any change to a hint's wording, even to its punctuation, has to be made
  // in its row too. EXPECT carries on after a mismatch, and one run therefore lists every row that
  // differs.
  for (const Case& c : kCases) EXPECT_EQ(hintText(c.notice), c.hint);
}

// Given the statement as typed, a fix is the whole statement mended, every place it changes, its
// tokens joined by single blanks; a statement that lacks what the notice names keeps the part.
TEST(HintsTest, AFixGivenItsLineIsTheWholeStatementMended) {
  // Here the notice comes with the line that caused it, so the text after "write" is no longer a
  // fragment such as == but a statement that can be typed as it stands.
  struct Mended {
    Notice notice;
    // Both views point at string literals, which last as long as the program, so the rows need no
    // copies.
    std::string_view line, hint;
  };
  // Each row mends in its own way. The first also turns the two blanks after show into one; the
  // second must change both = tokens, not just the first. The row with TokensLeftOver keeps "R +"
  // and puts "S" and the unread "- T" into parentheses, so R + S - T becomes R + ( S - T ). The
  // last row's statement has no = token to replace, so its hint falls back to the bare ==, the
  // same text as without a line.
  const Mended cases[] = {
      {notice::CommandWordCase{"show", "SHOW"}, "show  Food ;",
       "hint: command words are upper case: write SHOW Food ;"},
      {notice::UnknownOperator{"="}, "X <- select ( a = \"1\" || b = \"2\" ) R ;",
       "hint: = is no comparison operator, so it filtered nothing; write X <- select ( a == \"1\" "
       "|| b == \"2\" ) R ;"},
      {notice::UnquotedOperand{"'Oslo'"}, "X <- select ( City == 'Oslo' ) S ;",
       "hint: 'Oslo' is neither a column nor a quoted value, so nothing was filtered from there "
       "on; write X <- select ( City == \"Oslo\" ) S ;"},
      {notice::GluedTokens{"( 1 ,\"Ann\" ) ;", "( 1 , \"Ann\" ) ;"},
       "INSERT INTO S VALUES FROM ( 1 ,\"Ann\" ) ;",
       "hint: commas, parentheses and operators are tokens of their own, with a blank on each "
       "side: write INSERT INTO S VALUES FROM ( 1 , \"Ann\" ) ;"},
      {notice::TokensLeftOver{"R + S", "- T", "R +", "S"}, "X <- R + S - T ;",
       "hint: - T was not read: one operator is applied at each level; write X <- R + ( S - T ) ;"},
      {notice::UnknownOperator{"="}, "X <- R ;",
       "hint: = is no comparison operator, so it filtered nothing; write =="},
  };
  // The line is printed on a mismatch because the notice would not tell the rows apart: two of
  // them hold UnknownOperator with the same "=".
  for (const Mended& c : cases) EXPECT_EQ(hintText(c.notice, c.line), c.hint) << c.line;
}

// Fails when an alternative is added to Notice without a row in kCases, which would leave its
// wording untested. The mended rows do not count towards this.
TEST(HintsTest, EveryCauseHasAHintOfOneLine) {
  // The size comes from the variant itself, so the vector grows with it; all flags start as false.
  std::vector<bool> seen(std::variant_size_v<Notice>);
  for (const Case& c : kCases) {
    // index() is the position of the alternative that the notice holds, so rows of the same cause
    // set the same flag again.
    seen[c.notice.index()] = true;
    // The exact comparison above would accept a line break that stood in the expected text as
    // well; this check does not.
    EXPECT_EQ(hintText(c.notice).find('\n'), std::string::npos) << c.hint;
  }
  // The number reported is the zero-based place of the cause among Notice's alternatives: 0 is the
  // first one listed there. Every cause without a row is reported, not only the first.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "no case for cause " << i;
}

}  // namespace

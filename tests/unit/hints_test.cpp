#include "app/hints.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace {

struct Case {
  Notice notice;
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
     "hint: a relation named X was stored already: the new one is stored after it and SHOW X ; "
     "shows the older one; CLOSE X ; first to replace it"},
    {notice::TokensLeftOver{"R + S", "- T", "R +", "S"},
     "hint: - T was not read: one operator is applied at each level; write R + ( S - T )"},
    {notice::TokensLeftOver{"R + ( S - T )", "* U"},
     "hint: * U was not read: the expression ends after its right operand"},
    {notice::TokensLeftOver{"R", "S"},
     "hint: S was not read: the expression ends after its right operand"},
    {notice::AlgebraWordAsRelation{"select"},
     "hint: only NAME op operand is read after this (, so select was looked up as a relation "
     "name; store the inner result first (T <- select ... ;) and write its name here"},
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
};

TEST(HintsTest, EachCauseNamesItsFix) {
  for (const Case& c : kCases) EXPECT_EQ(hintText(c.notice), c.hint);
}

TEST(HintsTest, EveryCauseHasAHintOfOneLine) {
  std::vector<bool> seen(std::variant_size_v<Notice>);
  for (const Case& c : kCases) {
    seen[c.notice.index()] = true;
    EXPECT_EQ(hintText(c.notice).find('\n'), std::string::npos) << c.hint;
  }
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "no case for cause " << i;
}

}  // namespace

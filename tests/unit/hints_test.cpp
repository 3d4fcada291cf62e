#include "app/hints.h"

#include <gtest/gtest.h>

namespace {

using Cause = Notice::Cause;

struct Case {
  Notice notice;
  std::string hint;
};

// Each cause, and the variants its details lead to.
const Case kCases[] = {
    {{Cause::kCommandWordCase, {"show", "SHOW"}},
     "hint: command words are upper case: write SHOW, not show"},
    {{Cause::kAlgebraWordCase, {"SELECT", "select"}},
     "hint: select, project and rename are lower case: write select, not SELECT"},
    {{Cause::kNotAStatement, {"quit"}},
     "hint: quit begins no statement: a statement begins with a command word (CREATE, INSERT, "
     "SHOW, SAVE, OPEN, CLOSE, EXIT ...) or reads NAME <- expression ; HELP ; shows them"},
    {{Cause::kSemicolonAttached, {"Food;"}},
     "hint: the final ; is a token of its own, with a blank before it: ... Food ;"},
    {{Cause::kNoFinalSemicolon, {"Food"}},
     "hint: a statement is one line and ends with a ; of its own, after a blank: ... Food ;"},
    {{Cause::kRelationNotStored, {"Fod", "Food", "Foo"}},
     "hint: no relation named Fod is stored; the closest: Food, Foo"},
    {{Cause::kRelationNotStored, {"Zz"}},
     "hint: no relation named Zz is stored (names are case-sensitive; HELP ; lists the stored "
     "ones)"},
    {{Cause::kAttributeNotFound, {"Nme", "S", "Id", "Name"}},
     "hint: S has no column Nme; its columns: Id, Name"},
    {{Cause::kAttributeNotFound, {"a", "TEMP"}},
     "hint: TEMP has no column a; it has no columns at all"},
    {{Cause::kUnquotedOperand, {"1"}},
     "hint: 1 is neither a column nor a quoted value, so nothing was filtered from there on; "
     "write \"1\""},
    {{Cause::kBlankInValue, {"\"Turkey", "Sandwich\""}},
     "hint: a value holds no blank: \"Turkey Sandwich\" are two tokens, so the value is Turkey "
     "and the condition ended at Sandwich\""},
    {{Cause::kUnknownOperator, {"="}},
     "hint: = is no comparison operator, so it filtered nothing; write =="},
    {{Cause::kUnknownOperator, {"<>"}},
     "hint: <> is no comparison operator, so it filtered nothing; write !="},
    {{Cause::kUnknownOperator, {"~"}},
     "hint: ~ is no comparison operator, so it filtered nothing; the operators are == != < <= > "
     ">="},
    {{Cause::kUnknownConnective, {"and"}},
     "hint: and is no connective, so the condition ended before it; write &&"},
    {{Cause::kUnknownConnective, {"then"}},
     "hint: then is no connective, so the condition ended before it; join comparisons with && or "
     "||"},
    {{Cause::kTargetExists, {"X"}},
     "hint: a relation named X was stored already: the new one is stored after it and SHOW X ; "
     "shows the older one; CLOSE X ; first to replace it"},
    {{Cause::kTokensLeftOver, {"R + S", "- T"}},
     "hint: - T was not read: one operator is applied at each level; write R + ( S - T )"},
    {{Cause::kTokensLeftOver, {"R + ( S - T )", "* U"}},
     "hint: * U was not read: the expression ends after its right operand"},
    {{Cause::kTokensLeftOver, {"R", "S"}},
     "hint: S was not read: the expression ends after its right operand"},
    {{Cause::kAlgebraWordAsRelation, {"select"}},
     "hint: only NAME op operand is read after this (, so select was looked up as a relation "
     "name; store the inner result first (T <- select ... ;) and write its name here"},
    {{Cause::kNoDataChanged, {"DELETE FROM"}},
     "hint: DELETE FROM only checks its syntax: it changes no data"},
    {{Cause::kInsertType, {"\"5\"", "Age", "INTEGER"}},
     "hint: column Age is INTEGER: its values are written without quotes, 5"},
    {{Cause::kInsertType, {"Rex", "Name", "VARCHAR(8)"}},
     "hint: column Name is VARCHAR(8): its values are written in double quotes, \"Rex\""},
    {{Cause::kReplayStopped, {"work.txt", "3", "12"}},
     "hint: the replay of work.txt stopped at its line 3; 12 lines after it were not replayed."},
    {{Cause::kReplayStopped, {"work.txt", "3", "1"}},
     "hint: the replay of work.txt stopped at its line 3; 1 line after it was not replayed."},
};

TEST(HintsTest, EachCauseNamesItsFix) {
  for (const Case& c : kCases) EXPECT_EQ(hintText(c.notice), c.hint);
}

TEST(HintsTest, EveryCauseHasAHintOfOneLine) {
  std::vector<bool> seen(Notice::kCauseCount);
  for (const Case& c : kCases) {
    seen[static_cast<std::size_t>(c.notice.cause)] = true;
    EXPECT_EQ(hintText(c.notice).find('\n'), std::string::npos) << c.hint;
  }
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "no case for cause " << i;
}

}  // namespace

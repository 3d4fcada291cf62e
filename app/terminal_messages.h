#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/messages.h"

// What only a person at a terminal is shown: the banner, the cancelling of a statement and
// HELP ; (the hints are worded in app/hints.cpp).
namespace terminal_messages {

inline constexpr std::string_view kBanner =
    "Type HELP ; for the statements and the stored relations; EXIT ; or Ctrl-D leaves.\n";

// Ctrl-C while a statement runs, on a line of its own: the terminal does not echo it then.
inline constexpr std::string_view kInterruptShown = "^C\n";
inline constexpr std::string_view kCancelled = "Cancelled: nothing of the statement was kept.\n";
// A cancelled OPEN: where its replay, the innermost, was stopped.
inline std::string cancelledReplay(std::string_view file, std::size_t line) {
  // The views are copied into strings first, since + does not join a string with a string_view.
  return "Cancelled: nothing of the statement was kept; the replay was stopped at line " +
         std::to_string(line) + " of " + std::string(file) + ".\n";
}
// After a replayed line's messages and hints.
inline std::string replayedAt(std::string_view file, std::size_t line) {
  // The two leading blanks set this line under the message it belongs to.
  return "  at line " + std::to_string(line) + " of " + std::string(file) + "\n";
}
// EXIT ; or Ctrl-D held back.
inline std::string unsavedStatements(std::size_t count) {
  // Only a count of 1 takes the singular: 1 gives "1 statement of this run", 0 and 2 give "0
  // statements" and "2 statements".
  return std::to_string(count) + (count == 1 ? " statement" : " statements") +
         " of this run would be lost: SAVE NAME ; keeps them in NAME.txt; EXIT ; or Ctrl-D "
         "again leaves without saving.\n";
}

// SAVE NAME ; held back: what it would replace, the statements of `file` and the relations
// they make (`made`, listed; empty for none).
inline std::string saveWouldReplace(std::string_view name, std::string_view file, std::size_t held,
                                    std::string_view made, std::size_t written, bool opened) {
  return std::string(file) + (opened ? ", which this run opened," : "") + " holds " +
         std::to_string(held) + (held == 1 ? " statement" : " statements") +
         (made.empty() ? "" : ", which make " + std::string(made) + ",") + " and SAVE " +
         std::string(name) + " ; would put " + std::to_string(written) +
         (written < held ? "" : " others") + " in their place: SAVE " + std::string(name) +
         " ; again does so.\n";
}
// After a replay whose hints were cut short.
inline std::string hintsLeftOut(std::size_t lines) {
  return std::to_string(lines) + (lines == 1 ? " more line" : " more lines") +
         " of the replay had hints, not shown.\n";
}

// TIMER ON ; after a statement that showed a display through the pager.
inline constexpr std::string_view kPagerLeftOut = ", the display through the pager left out";

// A line typed while another run holds the history's lock, on standard error.
inline std::string historyLocked(std::string_view path) {
  return "relsh: another run holds " + std::string(path) +
         ".lock: the lines typed are not kept in the history while it does.\n";
}

// UNDO ;
inline std::string takenBack(std::string_view line) {
  return "Taken back: " + std::string(line) + "\n";
}
// After a statement taken back, once older ones were let go for room.
inline std::string reachesBack(std::size_t statements) {
  if (statements == 0)
    return "UNDO reaches no further back: older statements were let go for memory.\n";
  return "UNDO reaches " + std::to_string(statements) +
         (statements == 1 ? " statement" : " statements") +
         " further back: older ones were let go for memory.\n";
}
inline constexpr std::string_view kNothingToTakeBack =
    "Nothing to take back: no statement of this run is kept.\n";
inline constexpr std::string_view kNothingOlder =
    "Nothing older can be taken back: UNDO keeps what fits its share of memory, and the oldest "
    "statements were let go.\n";
inline constexpr std::string_view kUndoInReplay =
    "UNDO takes back typed statements only: in a replayed file it is refused; UNDO ; after the "
    "OPEN takes back the whole replay.\n";
inline constexpr std::string_view kUndoForm =
    "UNDO takes nothing after it: UNDO ; takes back the latest statement.\n";

// HELP ; before the stored relations. One screen, 80 columns.
inline constexpr std::string_view kHelpForms =
    "Statements, one a line; every token stands between blanks, the final ; too:\n"
    "  CREATE TABLE R ( a INTEGER , b VARCHAR(20) ) PRIMARY KEY ( a ) ;\n"
    "  INSERT INTO R VALUES FROM ( 1 , \"text\" ) ;     numbers bare, text in quotes\n"
    "  INSERT INTO R VALUES FROM RELATION expression ;\n"
    "  NAME <- expression ;                           stores the value as NAME\n"
    "  SHOW R ;   SHOW expression ;   CLOSE R ;       CLOSE drops every R\n"
    "  SAVE name ;   OPEN name ;                      write, replay name.txt\n"
    "  EXIT ;   HELP ;   HELP word ;   UNDO ;          UNDO takes back the latest statement\n"
    "  UPDATE R SET ... WHERE ... ;   DELETE FROM R ... ;   check syntax, change none\n"
    "Display: MODE table ; (columns, markdown, csv, latex)   TRACE OFF ;   TIMER ON ;\n"
    "  PAGER OFF ;   STRICT ON ; refuses what a hint calls a mistake\n"
    "  each ON or OFF; the word alone, as in MODE ;, says what is set\n"
    "Teaching: EXPLAIN [STEPS] expression ;   LATEX expression ;   SQL expression ;\n"
    "  COMPARE R S ;   R and S names or ( expressions ): the same columns and tuples?\n"
    "Expressions, one operator a level, as in R + ( S - T ):\n"
    "  select ( condition ) R     project ( a , b ) R     rename ( x , y ) R\n"
    "  R + S union   R - S difference   R * S cross product\n"
    "  project keeps duplicates, and R + S those of R: a tuple may stand twice\n"
    "Conditions, joined by && and || (grouped to the right):\n"
    "  a == \"1\"   a != b   a < \"5\"   a <= b   a > \"5\"   a >= b    (< <= > >= on INTEGER)\n"
    "  values in double quotes, numbers too; a value holds no blank\n"
    "Keys: Tab completes, Up and Down recall, Ctrl-C cancels a running statement.\n";

inline std::string helpUnknownWord(std::string_view word) {
  return "HELP knows no word " + std::string(word) + ": HELP ; shows every statement.\n";
}

inline constexpr std::string_view kHelpRelations = "Stored relations:\n";
// Complete as it stands, while kHelpRelations ends in a colon and needs the relations listed below
// it.
inline constexpr std::string_view kHelpNoRelations = "Stored relations: none\n";
// "  R, 3 tuples", then each column with helpColumn, then an end of line.
inline std::string helpRelation(std::string_view name, std::size_t tuples) {
  return "  " + std::string(name) + ", " + messages::tuples(tuples);
}
inline std::string helpColumn(bool first, std::string_view name, std::string_view type, bool key) {
  // The first column opens the list with a colon and later ones continue it with a comma: a key
  // column a and then b give ": a INTEGER key" and ", b VARCHAR(20)".
  return (first ? ": " : ", ") + std::string(name) + " " + std::string(type) + (key ? " key" : "");
}

}  // namespace terminal_messages

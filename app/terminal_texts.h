/*
 * Keeps its texts as views of string literals, which last for the whole run, so a view can be
 * passed on without copying. Being inline, each constant is one object however many source files
 * include the header. Each text ends with its own line feed, so it can be written as it is.
 */
#pragma once

#include <string_view>

// What only a person at a terminal is told, besides the hints (app/hints.cpp).

inline constexpr std::string_view kBanner =
    "Type HELP ; for the statements and the stored relations; EXIT ; or Ctrl-D leaves.\n";

// A single fixed sentence, with no place for a file or a line number.
inline constexpr std::string_view kCancelled = "Cancelled: nothing of the statement was kept.\n";

// HELP ; before the stored relations. One screen, 80 columns.
inline constexpr std::string_view kHelpForms =
    "Statements, one a line; every token stands between blanks, the final ; too:\n"
    "  CREATE TABLE R ( a INTEGER , b VARCHAR(20) ) PRIMARY KEY ( a ) ;\n"
    "  INSERT INTO R VALUES FROM ( 1 , \"text\" ) ;     numbers bare, text in quotes\n"
    "  INSERT INTO R VALUES FROM RELATION expression ;\n"
    "  NAME <- expression ;                           stores the value as NAME\n"
    "  SHOW R ;   SHOW expression ;   CLOSE R ;       CLOSE drops every R\n"
    "  SAVE name ;   OPEN name ;                      write, replay name.txt\n"
    "  EXIT ;   HELP ;        UPDATE and DELETE FROM check their syntax, change nothing\n"
    "Expressions, one operator a level, as in R + ( S - T ):\n"
    "  select ( condition ) R     project ( a , b ) R     rename ( x , y ) R\n"
    "  R + S union   R - S difference   R * S cross product\n"
    "Conditions, joined by && and || (grouped to the right):\n"
    "  a == \"1\"   a != b   a < \"5\"   a <= b   a > \"5\"   a >= b    (< <= > >= on INTEGER)\n"
    "  values in double quotes, numbers too; a value holds no blank\n"
    "Keys: Tab completes, Up and Down recall, Ctrl-C cancels a running statement.\n";

// A heading: the relations are expected on the lines after it.
inline constexpr std::string_view kHelpRelations = "Stored relations:\n";
// Stands in place of the heading when there is nothing to list, so no line need follow.
inline constexpr std::string_view kHelpNoRelations = "Stored relations: none\n";

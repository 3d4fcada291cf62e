#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "parser/session.h"
#include "parser/statement_form.h"
#include "parser/tokenizer.h"

// The words of the language, each written once: the dispatch, the evaluator, the completion and
// the hints read them here.

// What a line is, by its first words.
enum class Statement {
  kCreate,
  kInsert,
  kShow,
  kSave,
  kOpen,
  kClose,
  kExit,
  kUpdate,
  kDelete,
  kAssignment,  // NAME <- expression ;
  kNone,        // no statement of the language
};

// INSERT, the word a load's every line begins with: read there without a look in the table.
inline constexpr std::string_view kInsertWord = "INSERT";

// A statement's command word and its handler (parser/commands.h).
struct CommandWord {
  Statement statement;
  std::string_view word;
  TokenList (*handler)(TokenList tokens, Session& session);
  bool syntaxOnly;  // reads its syntax and changes no data
  StatementForm form;
};
// The command words, in the order a hint lists them.
std::span<const CommandWord> commandWords();
// "CREATE, INSERT, ...": those that change data, in that order, joined by commas.
std::string listedCommandWords();

inline constexpr std::array<std::string_view, 3> kAlgebraWords{"select", "project", "rename"};
inline constexpr std::array<std::string_view, 3> kOperators{"+", "-", "*"};
// The other words of the statements' forms, as CREATE TABLE and INSERT INTO write them.
inline constexpr std::string_view kInto = "INTO";
inline constexpr std::string_view kValues = "VALUES";
inline constexpr std::string_view kFrom = "FROM";
inline constexpr std::array<std::string_view, 10> kFormWords{
    "TABLE", kInto, kValues, kFrom, "RELATION", "SET", "PRIMARY", "KEY", "WHERE", kIntegerType};
// "select, project and rename".
std::string listedAlgebraWords();
bool isAlgebraWord(std::string_view token);
bool isOperator(std::string_view token);

// NAME <- expression ;: a statement whose second token is the arrow, the first no command word
// (SHOW <- R ; is a SHOW, as the dispatch reads it).
inline constexpr std::string_view kArrow = "<-";
bool isAssignment(const TokenList& tokens);

// What `tokens` are a statement of, read as the dispatch reads them.
Statement statementOf(const TokenList& tokens);
// The command word of a statement. REQUIRES: it has one.
std::string_view wordOf(Statement statement);

// The relation a save file's line makes, CREATE TABLE NAME ... or NAME <- ...; empty for others.
std::string_view relationMadeBy(const TokenList& tokens);

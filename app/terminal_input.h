#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_engine.h"

struct editline;
struct history;

// Reads the lines a person types at a terminal: line editing, the statements of this run as
// history (Up and Down), Tab completion of statement words and stored relation names. Ctrl-C
// drops the line being typed and prompts again; while a statement runs it is ignored, so it
// never ends the program. No history or settings file is read or written.
//
// REQUIRES: standard input and output are terminals; one instance at a time, since it owns
// the process's SIGINT handling and the terminal's modes, which its destructor restores.
class TerminalInput {
 public:
  TerminalInput(const DBEngine& engine, std::string_view prompt);
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // Flushes the program's output, shows the prompt and returns the line typed, without its
  // line feed, valid until the next call. Empty at Ctrl-D on an empty line, at the end of
  // input and on a read error.
  std::optional<std::string_view> next();

 private:
  // The statement words and stored relation names that begin with `prefix`, sorted, each once.
  std::vector<std::string> completions(std::string_view prefix) const;
  static unsigned char completeWord(editline* el, int key);
  static unsigned char dropLine(editline* el, int key);
  static int readCharacter(editline* el, wchar_t* character);
  static char* promptText(editline* el);
  static TerminalInput& of(editline* el);

  const DBEngine& engine_;
  std::string prompt_;
  editline* editor_ = nullptr;
  struct history* history_ = nullptr;  // the type shares its name with libedit's function
  bool lineDropped_ = false;
  std::string line_;
};

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/history_file.h"
#include "app/recalled_lines.h"
#include "app/typed_text.h"
#include "engine/db_engine.h"
#include "engine/line_reader.h"

struct editline;

// Reads the lines a person types at a terminal: line editing, the statements of this run as
// history (Up and Down), moving by a word (Ctrl or Alt with Left and Right, Alt-b, Alt-f), Tab
// completion of what may come next (app/completion.h). Ctrl-C drops the line being typed and
// prompts again; while a statement runs it raises cancellation::requested, and it never ends
// the program. Every byte typed is kept, also one that is no character of the terminal's
// encoding. The history starts with the lines of the history file, when there is one, and each
// line typed is added to it; no settings file is read.
//
// REQUIRES: standard input and output are terminals; one instance at a time, since it owns
// the process's SIGINT handling and the terminal's modes, which its destructor restores.
class TerminalInput : public LineSource {
 public:
  TerminalInput(const DBEngine& engine, std::string_view prompt,
                std::optional<std::string> historyPath = std::nullopt);
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // Flushes the program's output, shows the prompt at the start of a line and returns the line
  // typed, without its line feed, valid until the next call. A blank line is not returned: it
  // gets a fresh prompt. Empty at Ctrl-D on an empty line, at the end of input and on a read
  // error, which is told on standard error.
  std::optional<std::string_view> next() override;
  // True when the input ended in a read error.
  bool failed() const { return readError_ != 0; }

 private:
  // Adds the line read to the history, and to its file; false when Ctrl-C dropped it while it
  // waited for the file's lock.
  bool remember();
  static unsigned char completeWord(editline* el, int key);
  static unsigned char dropLine(editline* el, int key);
  static int readCharacter(editline* el, wchar_t* character);
  static char* promptText(editline* el);
  static TerminalInput& of(editline* el);

  const DBEngine& engine_;
  std::string prompt_;
  editline* editor_ = nullptr;
  RecalledLines recalled_;
  std::optional<HistoryFile> historyFile_;
  KeyDecoder decoder_;
  bool lineDropped_ = false;
  int readError_ = 0;
  std::string line_;
};

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parser/notices.h"
#include "parser/session.h"

// What a line left noticed, told on standard error as the settings ask, after whatever was
// printed before it: under strict each mistake that refused the line, as "relsh: WHERE:
// refused: ...", and with -W each other notice, as "relsh: WHERE: hint: ...". WHERE is the
// line's number, after the file's name for a replayed one (`file` empty for standard input
// and the terminal). Answers the notices left to tell on the terminal's screen.
std::vector<Notice> tellOnStandardError(const Settings& settings, std::vector<Notice> notices,
                                        std::string_view file, std::size_t line);

// A piped run's observer: what each line a replay runs noticed is told on standard error, with
// the file and line it came from, as the settings ask.
class ScriptNotices : public SessionObserver {
 public:
  explicit ScriptNotices(Session& session) : session_(session) {}
  void replayed(const std::string& file, std::size_t line, std::string_view text,
                Outcome outcome) override;

 private:
  Session& session_;
};

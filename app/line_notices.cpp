/*
 * Splits a line's notices between standard error and the caller: each is either written at once
 * after its place, or moved into the vector handed back.
 */
#include "app/line_notices.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/hints.h"
#include "base/messages.h"
#include "base/output.h"
#include "parser/mistakes.h"

namespace {

void tell(std::string_view where, std::string_view because, const Notice& notice) {
  // After the output of the line, where both go to one place.
  out().flush();
  std::string text = std::string(where).append(because).append(noticeText(notice)) + '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::vector<Notice> tellOnStandardError(const Settings& settings, std::vector<Notice> notices,
                                        std::string_view file, std::size_t line) {
  if (notices.empty()) return notices;
  std::string where = messages::atScriptLine(file, line);
  std::vector<Notice> left;
  for (Notice& notice : notices) {
    // The order matters: with both settings on, a mistake is told once, as a refusal, and strict
    // tells it even when warnings is off.
    if (settings.strict && isMistake(notice))
      tell(where, messages::kRefusedBecause, notice);
    else if (settings.warnings)
      tell(where, messages::kHintBecause, notice);
    else
      left.push_back(std::move(notice));
  }
  return left;
}

void ScriptNotices::replayed(const std::string& file, std::size_t line, std::string_view, Outcome) {
  // The notices handed back are dropped here, so what neither setting asks for goes untold for a
  // replayed line.
  tellOnStandardError(session_.settings, session_.notices().take(), file, line);
}

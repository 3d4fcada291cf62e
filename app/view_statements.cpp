/*
 * Answers and sets the session's display settings, and formats the line that gives a statement's
 * time. The statement functions take the tokens after the word with the ";" counted, so one token
 * asks what is in force and two set it. argumentOf keeps that shape, and a refused argument throws
 * StatementRejected before a setting has changed. The plain switches go through switchStatement,
 * which writes straight into session.settings; TRACE keeps a second flag in step around it.
 */
#include "app/view_statements.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "app/terminal_messages.h"
#include "base/ascii_case.h"
#include "base/failure.h"
#include "base/output.h"

namespace {

// The argument of WORD [ ARGUMENT ] ; empty when there is none.
std::optional<std::string_view> argumentOf(const TokenList& tokens, std::string_view form) {
  // The lone token is the ";" itself, so "MODE ;" gives no argument and "MODE csv ;" gives "csv".
  // An empty list falls through to the refusal too.
  if (tokens.size() == 1) return std::nullopt;
  if (tokens.size() == 2) return tokens[0];
  throw StatementRejected("Failure to set: the form is " + std::string(form) + ".\n");
}

std::string_view onOff(bool on) { return on ? "ON" : "OFF"; }

// WORD [ ON | OFF ] ; for the switch `setting`; `form` names the forms when more are read.
void switchStatement(const TokenList& tokens, std::string_view word, bool& setting,
                     std::string form = {}) {
  if (form.empty()) form = std::string(word) + " ON ; or " + std::string(word) + " OFF ;";
  std::optional<std::string_view> argument = argumentOf(tokens, form);
  if (!argument) {
    out() << word << " is " << onOff(setting) << ".\n";
    return;
  }
  // The literal is wrapped because the template deduces its character type from a string_view,
  // which a bare "ON" would not allow.
  if (ascii::sameIgnoringCase(*argument, std::string_view("ON")))
    setting = true;
  else if (ascii::sameIgnoringCase(*argument, std::string_view("OFF")))
    setting = false;
  else
    throw StatementRejected("Failure to set: the form is " + form + ".\n");
}

}  // namespace

void modeStatement(TokenList tokens, Session& session) {
  std::optional<std::string_view> name = argumentOf(tokens, "MODE name ;");
  if (!name) {
    out() << "The display mode is " << displayModeName(session.settings.mode) << "; the modes are "
          << displayModeNames() << ".\n";
    return;
  }
  // An unknown name is refused before the assignment, so the mode in force stays.
  std::optional<DisplayMode> mode = displayModeNamed(*name);
  if (!mode)
    throw StatementRejected("Failure to set: " + std::string(*name) + " is no display mode; " +
                            "the modes are " + displayModeNames() + ".\n");
  session.settings.mode = *mode;
}

// TRACE [ ON | OFF | FULL ] ;: FULL is ON with every tuple of the trace's relations shown.
void traceStatement(TokenList tokens, Session& session) {
  Settings& settings = session.settings;
  // FULL is taken out first, since switchStatement would refuse it as neither ON nor OFF.
  if (tokens.size() == 2 && ascii::sameIgnoringCase(tokens[0], std::string_view("FULL"))) {
    settings.trace = settings.traceFull = true;
    return;
  }
  // With the trace on but not full, the question goes on to switchStatement and is answered "TRACE
  // is ON."
  if (tokens.size() == 1 && settings.trace && settings.traceFull) {
    out() << "TRACE is FULL.\n";
    return;
  }
  switchStatement(tokens, "TRACE", settings.trace, "TRACE ON ; or TRACE FULL ; or TRACE OFF ;");
  // Two tokens get here only when ON or OFF was accepted, as others have thrown. So TRACE ON ;
  // after TRACE FULL ; shortens the trace again, while a bare question leaves the flag alone.
  if (tokens.size() == 2) settings.traceFull = false;
}

void timerStatement(TokenList tokens, Session& session) {
  switchStatement(tokens, "TIMER", session.settings.timer);
}

void pagerStatement(TokenList tokens, Session& session) {
  switchStatement(tokens, "PAGER", session.settings.pager);
}

void strictStatement(TokenList tokens, Session& session) {
  switchStatement(tokens, "STRICT", session.settings.strict);
  // Strict judges a line by its notices; a piped run (-x) records none otherwise.
  if (session.settings.strict && !session.notices().enabled()) session.recordNotices();
}

std::string timeTaken(std::chrono::steady_clock::duration elapsed, bool pagerLeftOut) {
  double milliseconds = std::chrono::duration<double, std::milli>(elapsed).count();
  char text[64];
  // 12.5 prints as "Time: 12.500 ms" and 1500 as "Time: 1.500 s".
  if (milliseconds < 1000)
    std::snprintf(text, sizeof text, "Time: %.3f ms", milliseconds);
  else
    std::snprintf(text, sizeof text, "Time: %.3f s", milliseconds / 1000);
  return text + std::string(pagerLeftOut ? terminal_messages::kPagerLeftOut : "") + "\n";
}

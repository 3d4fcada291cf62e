#include "app/recalled_lines.h"

#include <gtest/gtest.h>
#include <histedit.h>

#include <string>

#include "app/typed_text.h"

namespace {

// The line the editor is shown after `operation`, or "none".
std::string step(RecalledLines& recalled, int operation) {
  HistEventW event{};
  if (RecalledLines::access(&recalled, &event, operation) != 0) return "none";
  return narrow(event.str);
}

// Up (H_FIRST, then H_NEXT) walks from the newest to the oldest, Down (H_PREV) back; a byte
// that starts no character comes back as it was typed, and a repeat of the newest is not kept.
TEST(RecalledLinesTest, TheEditorWalksTheLinesAsTyped) {
  RecalledLines recalled;
  EXPECT_EQ(step(recalled, H_FIRST), "none");
  for (std::string line : {"SHOW Food ;", "caf\xe9 ;", "caf\xe9 ;", "HELP ;"}) recalled.add(line);
  EXPECT_EQ(recalled.size(), 3u);
  EXPECT_EQ(step(recalled, H_FIRST), "HELP ;");
  EXPECT_EQ(step(recalled, H_NEXT), "caf\xe9 ;");
  EXPECT_EQ(step(recalled, H_NEXT), "SHOW Food ;");
  EXPECT_EQ(step(recalled, H_NEXT), "none");
  EXPECT_EQ(step(recalled, H_PREV), "caf\xe9 ;");
  EXPECT_EQ(step(recalled, H_LAST), "SHOW Food ;");
  EXPECT_EQ(step(recalled, H_CURR), "SHOW Food ;");
  EXPECT_EQ(step(recalled, H_ENTER), "none");  // the program adds lines, never the editor
}

}  // namespace

#include "ui/help_window.h"

#include "ui_fixture.h"

namespace kiro::test {
namespace {

using HelpWindowTest = UiTest;

constexpr const char* lines[] = {"first", "", "third"};

TEST_F(HelpWindowTest, CaptionLinesAndClosingLineUntilAKey) {
  HelpWindow h;
  h.left = 50;
  h.top = 2;
  h.right = 78;
  h.bottom = 7;
  h.captionColumn = 59;
  h.lineColumn = 52;
  h.lines = lines;
  h.closingLine = "any key";
  // The burst typed before the window came does not close it.
  std::uint8_t closingAttr = 0;
  display.onPresent = [&](const HeadlessDisplay& d) {
    shown.clear();
    for (int r = 0; r < d.rows(); ++r) shown += d.row(r) + "\n";
    closingAttr = d.attribute(6, 52);
  };
  keys.typeAhead({KeyHelp, KeyDown}).key(KeySpace);
  EXPECT_EQ(readKey(), KeyHelp);
  EXPECT_TRUE(showHelpWindow(style, h));
  EXPECT_EQ(keys.remaining(), 0u);
  EXPECT_NE(shown.find(std::string(50, ' ') + "╭────────<< KIRO HELP >>────╮"), std::string::npos) << shown;
  EXPECT_NE(shown.find(std::string(50, ' ') + "│ first"), std::string::npos) << shown;
  EXPECT_NE(shown.find(std::string(50, ' ') + "│ third"), std::string::npos) << shown;
  EXPECT_NE(shown.find(std::string(50, ' ') + "│ any key"), std::string::npos) << shown;
  EXPECT_EQ(closingAttr, 0x43);  // the closing line blinks in accentAttr
  EXPECT_EQ(rowNow(2), "");
}

// Laid out for 25 rows, a window moves up on 20 rows so that its bottom
// frame stays above the function-key row; without memory nothing is shown
// and no key is read.
TEST_F(HelpWindowTest, ShortScreensAndNoMemory) {
  setScreenRows(20);
  HelpWindow h;  // rows 6 to 20 by default
  h.captionColumn = 32;
  h.lines = lines;
  int captionRow = -1;
  display.onPresent = [&](const HeadlessDisplay& d) {
    for (int r = 0; r < d.rows(); ++r)
      if (d.row(r).find("<< KIRO HELP >>") != std::string::npos) captionRow = r;
  };
  keys.key(KeySpace);
  EXPECT_TRUE(showHelpWindow(style, h));
  EXPECT_EQ(captionRow, 4);  // bottom frame on row 18

  textScreen().failNextAllocation();
  keys.key(KeySpace);
  EXPECT_FALSE(showHelpWindow(style, h));
  EXPECT_EQ(keys.remaining(), 1u);
}

}  // namespace
}  // namespace kiro::test

#include "platform/screen/headless_display.h"

#include <gtest/gtest.h>

#include "platform/screen/sjis_unicode.h"

namespace kiro {
namespace {

std::string sj(std::string_view utf8) { return *utf8ToSjis(utf8); }

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setScreenRows(25);
    textScreen().clearScreen();
    textScreen().cursorOff();
    graphics().initGraphics();
    graphics().setPalette(programPalette);
  }
};

TEST_F(HeadlessTest, ReportsRowsAttributesColoursAndBeeps) {
  HeadlessDisplay d;
  TextScreen& s = textScreen();
  s.putText(3, 2, 0x01, "No." + sj("１２　タイトル") + "\x86\x40");
  s.setAttributes(3, 10, 4, 0x0005);
  WindowSave w = s.openWindow({20, 5, 30, 7, 0x41});
  graphics().fillBox(0, 0, 639, 47, 4, 7);
  presentScreen();
  EXPECT_EQ(d.presentCount(), 1);
  EXPECT_EQ(d.row(3), "  No.１２　タイトル─");
  EXPECT_EQ(d.text(3, 5, 4), "１２");
  EXPECT_EQ(d.text(3, 6, 3), " ２");  // starts on a right half
  EXPECT_EQ(d.attrSpans(3), "E1*2 01*8 05*4 01*6 E1*60");
  EXPECT_EQ(d.row(5), std::string(20, ' ') + "╭─────────╮");
  EXPECT_EQ(d.row(6), std::string(20, ' ') + "│         │");
  EXPECT_EQ(d.attribute(5, 20), 0x41);
  EXPECT_EQ(d.characterWord(5, 20), FrameTopLeft);
  // Black text on the plane's colour 0; reverse swaps them.
  EXPECT_EQ(d.foreground(3, 2), (Rgb{0, 0, 0}));
  EXPECT_EQ(d.background(3, 2), (Rgb{238, 238, 238}));
  EXPECT_EQ(d.background(1, 2), (Rgb{170, 255, 170}));
  EXPECT_EQ(d.foreground(3, 11), (Rgb{238, 238, 238}));
  EXPECT_EQ(d.background(3, 11), (Rgb{0, 0, 0}));
  // A right half shows with its left half's style.
  EXPECT_EQ(d.background(3, 10), (Rgb{238, 238, 238}));
  EXPECT_TRUE(d.contains("タイトル"));
  EXPECT_FALSE(d.contains("missing"));
  EXPECT_NE(d.dump().find(" 3   No.１２"), std::string::npos);
  display()->beep();
  display()->beep();
  EXPECT_EQ(d.beepCount(), 2);
}

TEST_F(HeadlessTest, KeepsThePresentedFrameAndCallsBack) {
  HeadlessDisplay d;
  std::string seen;
  d.onPresent = [&](const HeadlessDisplay& h) { seen = h.row(0); };
  textScreen().putText(0, 0, 0x01, "first");
  textScreen().setCursorShape(CursorBlink::Normal, CursorForm::Underline);
  textScreen().setCursorPos(0, 5);
  presentScreen();
  EXPECT_EQ(seen, "first");
  EXPECT_TRUE(d.cursor().visible);
  EXPECT_EQ(d.cursor().column, 5);
  textScreen().putText(0, 0, 0x01, "again");
  EXPECT_EQ(d.row(0), "first");  // until the next present or capture
  d.capture();
  EXPECT_EQ(d.row(0), "again");
  EXPECT_EQ(d.presentCount(), 1);
}

TEST_F(HeadlessTest, PutsThePreviousDisplayBack) {
  HeadlessDisplay outer;
  {
    HeadlessDisplay inner;
    EXPECT_EQ(display(), &inner);
  }
  EXPECT_EQ(display(), &outer);
  HeadlessDisplay passive(false);
  EXPECT_EQ(display(), &outer);
}

}  // namespace
}  // namespace kiro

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

// The opening screen's banner and a file selector opened over it: the banner
// hides under the window's area and never fills the gaps of text.
TEST_F(HeadlessTest, GraphicTextHidesUnderWindowsAndNeverMixesWithText) {
  HeadlessDisplay d;
  TextScreen& s = textScreen();
  const std::string notice = "(C) 1995 The KIRO developers";
  graphics().drawGraphicText(8 * 26, 16 * 12, notice, 7, false);
  graphics().drawGraphicText(8 * 30, 16 * 10, sj("ＫＩＲＯ"), 1, true);
  d.capture();
  EXPECT_EQ(d.row(12), std::string(26, ' ') + notice);
  {
    WindowSave w = s.openWindow({15, 3, 64, 20, 0x01});
    s.putText(12, 17, 0x01, "README  .md     5450");
    s.putText(4, 17, 0x01, "");  // the empty path prompt
    d.capture();
    EXPECT_EQ(d.row(12), std::string(15, ' ') + "│ README  .md     5450" + std::string(27, ' ') + "│");
    EXPECT_EQ(d.row(10), std::string(15, ' ') + "│" + std::string(48, ' ') + "│");
    {
      // Only the part under a window hides.
      WindowSave small = s.openWindow({20, 9, 31, 11, 0x01});
      d.capture();
      EXPECT_EQ(d.text(10, 20, 12), "│          │");
    }
  }
  {
    WindowSave narrow = s.openWindow({20, 11, 31, 13, 0x01});
    d.capture();
    EXPECT_EQ(d.row(12), std::string(20, ' ') + "│          │" + notice.substr(6));
  }
  // Text crossing a run of graphic text outside windows hides the run; the
  // row's other runs stay.
  d.capture();
  EXPECT_EQ(d.row(10), std::string(30, ' ') + "ＫＩＲＯ");
  graphics().drawGraphicText(8 * 60, 16 * 12, "v1", 7, false);
  s.putText(12, 40, 0x01, "T");
  d.capture();
  EXPECT_EQ(d.row(12), std::string(40, ' ') + "T" + std::string(19, ' ') + "v1");
  EXPECT_EQ(d.background(12, 40), (Rgb{238, 238, 238}));
}

// A one-pixel panel line through the centre of a row of text: the cells
// keep the panel's colour, so the text can be read.
TEST_F(HeadlessTest, BackgroundIsTheColourCoveringMostOfTheCell) {
  HeadlessDisplay d;
  graphics().fillBox(120, 152, 519, 216, 0, 7);  // top border at y 152, row 9's centre
  textScreen().putText(9, 20, 0x01, "entry four");
  d.capture();
  for (int c = 15; c < 65; ++c) EXPECT_EQ(d.background(9, c), (Rgb{238, 238, 238})) << c;
  // The cell holding the box's left border and the panel beside it.
  EXPECT_EQ(d.background(10, 15), (Rgb{238, 238, 238}));
  graphics().fillBox(0, 16 * 11, 639, 16 * 11 + 9, 7, 7);  // ten of the sixteen rows black
  d.capture();
  EXPECT_EQ(d.background(11, 40), (Rgb{0, 0, 0}));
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

#include "platform/screen/graphics_plane.h"

#include <gtest/gtest.h>

#include <string>

namespace kiro {
namespace {

class GraphicsPlaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setScreenRows(25);
    g.initGraphics();
  }
  // The pixels of row y from x1 to x2 as hex digits.
  std::string run(int y, int x1, int x2) const {
    std::string s;
    for (int x = x1; x <= x2; ++x) s.push_back("0123456789ABCDEF"[g.pixel(x, y)]);
    return s;
  }
  GraphicsPlane g;
};

TEST_F(GraphicsPlaneTest, FillBoxFillsTheInsideThenDrawsTheBorder) {
  g.fillBox(10, 20, 17, 24, 3, 7);
  EXPECT_EQ(run(19, 9, 18), "0000000000");
  EXPECT_EQ(run(20, 9, 18), "0777777770");
  EXPECT_EQ(run(22, 9, 18), "0733333370");
  EXPECT_EQ(run(24, 9, 18), "0777777770");
  EXPECT_EQ(run(25, 9, 18), "0000000000");
  // An inside from x 7 to 8: the two masked bytes' pixels and nothing more.
  g.fillBox(6, 40, 9, 43, 5, 2);
  EXPECT_EQ(run(41, 5, 10), "025520");
  // Corners in either order draw the same box; pixels off the plane are
  // never written.
  g.fillBox(630, 395, 700, 500, 9, 9);
  EXPECT_EQ(g.pixel(639, 399), 9);
  EXPECT_EQ(g.pixel(700, 500), 0);
  g.drawBox(100, 100, 90, 90, 4);
  EXPECT_EQ(run(90, 89, 101), "0444444444440");
  EXPECT_EQ(run(95, 89, 101), "0400000000040");
}

TEST_F(GraphicsPlaneTest, LinesFollowTheirPattern) {
  g.drawLine(20, 5, 0, 5, 6);  // right to left is drawn left to right
  EXPECT_EQ(run(5, 0, 21), "6666666666666666666660");
  g.drawLine(0, 7, 19, 7, 6, 0x00FF);  // bit 0 first: 8 dots on, 8 off
  EXPECT_EQ(run(7, 0, 19), "66666666000000006666");
  g.drawLine(0, 10, 4, 14, 1);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(g.pixel(i, 10 + i), 1) << i;
  // A vertical line given bottom to top starts its pattern at the top.
  g.drawLine(50, 19, 50, 0, 6, 0x00FF);
  for (int y = 0; y < 20; ++y) EXPECT_EQ(g.pixel(50, y), y % 16 < 8 ? 6 : 0) << y;
  g.drawLine(30, 50, 31, 40, 2);
  EXPECT_EQ(g.pixel(30, 50), 2);
  EXPECT_EQ(g.pixel(31, 40), 2);
}

TEST_F(GraphicsPlaneTest, ButtonRowsSitBehindTheLabelRows) {
  g.drawButtonRow(0, 8, 7);
  EXPECT_EQ(g.pixel(30, 382), 7);
  EXPECT_EQ(g.pixel(81, 399), 7);
  EXPECT_EQ(g.pixel(50, 390), 8);
  EXPECT_EQ(g.pixel(30, 381), 0);
  EXPECT_EQ(g.pixel(82, 390), 0);
  EXPECT_EQ(g.pixel(558, 382), 7);
  EXPECT_EQ(g.pixel(609, 399), 7);
  EXPECT_EQ(g.pixel(320, 390), 0);  // the gap between the two groups of five
  g.drawButtonRow(1, 8, 7);
  EXPECT_EQ(g.pixel(30, 366), 7);
  EXPECT_EQ(g.pixel(40, 370), 8);
  // On a 20-row terminal the bottom row is row 19.
  setScreenRows(20);
  GraphicsPlane small;
  small.drawButtonRow(0, 8, 7);
  EXPECT_EQ(small.pixel(30, 302), 7);
  EXPECT_EQ(small.pixel(50, 310), 8);
  setScreenRows(25);
}

TEST_F(GraphicsPlaneTest, Palettes) {
  g.setPalette(programPalette);
  EXPECT_EQ(g.colourOf(0).red, 238);
  EXPECT_EQ(g.colourOf(0).green, 238);
  EXPECT_EQ(g.colourOf(7).red, 0);
  EXPECT_EQ(g.colourOf(4).red, 170);  // green 15, red 10, blue 10
  EXPECT_EQ(g.colourOf(4).green, 255);
  g.setPalette(monochromePalette);
  for (int i = 0; i < 16; ++i) {
    bool white = i == 2 || i == 7 || i == 8 || i == 10 || i == 15;
    EXPECT_EQ(g.colourOf(static_cast<std::uint8_t>(i)).blue, white ? 255 : 0) << i;
  }
  g.setDefaultPalette();
  EXPECT_EQ(g.colourOf(9).blue, 255);
  EXPECT_EQ(g.colourOf(1).blue, 119);
  g.setPaletteEntry(0, 0, 15, 0);
  EXPECT_EQ(g.colourOf(0).red, 255);
  EXPECT_EQ(g.colourOf(0).green, 0);
  g.setAnalogPalette(false);
  g.setPaletteEntry(0, 15, 15, 15);  // nothing on the 8-colour board
  EXPECT_EQ(g.colourOf(0).green, 0);
  // The 8-colour board's default maps colour n to digital colour n.
  g.setDefaultPalette();
  for (int i = 0; i < 8; ++i) {
    GraphicsPlane::Rgb8 c = g.colourOf(static_cast<std::uint8_t>(i));
    EXPECT_EQ(c.blue, i & 1 ? 255 : 0) << i;
    EXPECT_EQ(c.red, i & 2 ? 255 : 0) << i;
    EXPECT_EQ(c.green, i & 4 ? 255 : 0) << i;
  }
}

// The cell (3, 10) covers x 80..87, y 48..63; its centre pixel is (84, 56).
TEST_F(GraphicsPlaneTest, CellColourIsTheColourCoveringMostOfTheCell) {
  struct Case {
    const char* name;
    void (*paint)(GraphicsPlane&);
    std::uint8_t expected;
  } cases[] = {
      {"one panel", [](GraphicsPlane&) {}, 0},
      {"a one-pixel line through the centre", [](GraphicsPlane& p) { p.drawLine(0, 56, 639, 56, 7); }, 0},
      {"a line down the centre column", [](GraphicsPlane& p) { p.drawLine(84, 0, 84, 399, 7); }, 0},
      {"a box over five of the eight columns", [](GraphicsPlane& p) { p.fillBox(83, 40, 100, 70, 5, 5); }, 5},
      {"half and half: the centre's colour", [](GraphicsPlane& p) { p.fillBox(84, 40, 100, 70, 5, 5); }, 5},
      {"half and half, the other way", [](GraphicsPlane& p) { p.fillBox(70, 40, 83, 70, 9, 9); }, 0},
      {"a tie not at the centre: the lower index",
       [](GraphicsPlane& p) {
         p.fillBox(70, 40, 82, 70, 9, 9);  // columns 80..82
         p.fillBox(85, 40, 100, 70, 5, 5);  // columns 85..87
         p.fillBox(83, 40, 84, 70, 2, 2);   // the centre's two columns
       },
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.clearGraphics(0);
    EXPECT_EQ(g.cellColour(3, 10), 0);  // asked before the painting, as every frame does
    c.paint(g);
    EXPECT_EQ(g.cellColour(3, 10), c.expected);
  }
  // Half and half, then one pixel more of the other colour.
  g.clearGraphics(0);
  g.fillBox(70, 40, 83, 70, 9, 9);
  EXPECT_EQ(g.cellColour(3, 10), 0);
  g.setPixel(86, 50, 9);
  EXPECT_EQ(g.cellColour(3, 10), 9);
  g.clearGraphics(4);
  EXPECT_EQ(g.cellColour(49, 79), 4);
  EXPECT_EQ(g.cellColour(50, 0), 0);  // outside the plane
}

TEST_F(GraphicsPlaneTest, GraphicTextIsKeptPerCellUntilPaintedOver) {
  int x = g.drawGraphicText(8 * 10, 16 * 3, "AB\x8A\xBF", 12, true);  // AB 漢
  EXPECT_EQ(x, 8 * 10 + 8 + 8 + 16);
  EXPECT_EQ(g.graphicTextAt(3, 10).character, 'A');
  EXPECT_EQ(g.graphicTextAt(3, 10).colour, 12);
  EXPECT_TRUE(g.graphicTextAt(3, 10).bold);
  EXPECT_EQ(g.graphicTextAt(3, 12).character & 0x80, 0);
  EXPECT_EQ(g.graphicTextAt(3, 13).character, g.graphicTextAt(3, 12).character | 0x80);
  // A one-cell JIS character (row 11, Shift JIS 8640h) is an 8-dot glyph.
  EXPECT_EQ(g.drawGraphicText(8 * 20, 16 * 4, "\x86\x40Z", 12, false), 8 * 20 + 8 + 8);
  EXPECT_EQ(g.graphicTextAt(4, 20).character, 0x210B);
  EXPECT_EQ(g.graphicTextAt(4, 21).character, 'Z');
  g.fillBox(78, 46, 89, 65, 1, 1);  // the inside covers A's cell, one column of B's
  EXPECT_EQ(g.graphicTextAt(3, 10).character, 0);
  EXPECT_EQ(g.graphicTextAt(3, 11).character, 'B');
  g.clearGraphics(3);
  EXPECT_EQ(g.graphicTextAt(3, 11).character, 0);
  EXPECT_EQ(g.pixel(0, 0), 3);
  EXPECT_EQ(g.pixel(639, 16 * 50 - 1), 3);
}

}  // namespace
}  // namespace kiro

#include "platform/screen/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/sjis_unicode.h"

namespace kiro {
namespace {

std::string sj(std::string_view utf8) {
  auto r = utf8ToSjis(utf8);
  EXPECT_TRUE(r.has_value()) << utf8;
  return r ? *r : std::string();
}

class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setScreenRows(25);
    s.clearScreen();
  }
  std::uint16_t ch(int r, int c) const { return s.characterAt(r, c); }
  std::uint16_t at(int r, int c) const { return s.attributeAt(r, c); }
  TextScreen s;
};

TEST_F(TextScreenTest, PutTextWritesPc98CellWordsAndOnlyTheAttributeLowByte) {
  s.setAttributes(3, 0, 10, 0xAB00);
  // 亜 is JIS 3021h: left word 21h:10h, right word 21h:90h.
  std::string text = "A";
  text += sj("亜");
  text += "b";
  s.putText(3, 2, 0x41, text);
  EXPECT_EQ(ch(3, 2), 0x0041);
  EXPECT_EQ(ch(3, 3), 0x2110);
  EXPECT_EQ(ch(3, 4), 0x2190);
  EXPECT_EQ(ch(3, 5), 0x0062);
  for (int c = 2; c <= 5; ++c) EXPECT_EQ(at(3, c), 0xAB41) << c;
  EXPECT_EQ(at(3, 6), 0xAB00);
  EXPECT_EQ(ch(3, 6), 0);
}

TEST_F(TextScreenTest, PutTextEmptyWritesNothing) {
  s.putText(0, 0, 0x41, "");
  s.putText(0, 0, 0x41, std::string_view("\0abc", 4));
  EXPECT_EQ(at(0, 0), 0xFFE1);
  EXPECT_EQ(ch(0, 0), 0);
}

TEST_F(TextScreenTest, DoubleWidthNeverSplitsOverRows) {
  s.putText(0, 79, 0x21, sj("漢"));
  EXPECT_EQ(ch(0, 79), 0x0020);
  EXPECT_EQ(at(0, 79) & 0xFF, 0x21);
  EXPECT_EQ(ch(1, 0) & 0x80, 0);
  EXPECT_EQ(ch(1, 1), ch(1, 0) | 0x80);
  EXPECT_EQ(s.readScreenText(1, 0, 2), sj("漢"));
}

TEST_F(TextScreenTest, TextRunsOnOverTheRowEndAndWrapsInsideThePage) {
  s.putText(0, 78, 0x01, "ABCD");
  EXPECT_EQ(ch(0, 79), 'B');
  EXPECT_EQ(ch(1, 0), 'C');
  EXPECT_EQ(ch(1, 1), 'D');
  // Past the 4096-cell page the write wraps instead of leaving the VRAM.
  s.putText(51, 15, 0x01, "XYZ");
  EXPECT_EQ(s.characterWord(static_cast<std::uint16_t>(4095 * 2)), 'X');
  EXPECT_EQ(ch(0, 0), 'Y');
}

TEST_F(TextScreenTest, OneCellJisRowsTakeOneCellAndReadBackAsOneCharacter) {
  // JIS 2B21h (row 11) is Shift JIS 8640h; 2921h (row 9) is 8540h.
  std::string text = "\x86\x40\x85\x40Z";
  s.putText(5, 0, 0x01, text);
  EXPECT_EQ(ch(5, 0), 0x210B);
  EXPECT_EQ(ch(5, 1), 0x2109);
  EXPECT_EQ(ch(5, 2), 'Z');
  EXPECT_EQ(s.readScreenText(5, 0, 3), text);
  // In column 79 a two-byte character moves on to the next row even when
  // it takes one cell: the column is tested before the width is known.
  s.putText(6, 79, 0x41, "\x86\x40Z");
  EXPECT_EQ(ch(6, 79), 0x0020);
  EXPECT_EQ(at(6, 79) & 0xFF, 0x41);
  EXPECT_EQ(ch(7, 0), 0x210B);
  EXPECT_EQ(ch(7, 1), 'Z');
}

TEST_F(TextScreenTest, StrayLeadBytesAreSingleBytesAndNeverSwallowTheEnd) {
  // A lead byte at the end, and one followed by a byte that is no trail.
  s.putText(2, 0, 0x01, std::string_view("A\x88", 2));
  EXPECT_EQ(ch(2, 1), 0x0088);
  EXPECT_EQ(ch(2, 2), 0);
  s.putText(3, 0, 0x01, "\x88\x0A" "B");
  EXPECT_EQ(ch(3, 0), 0x0088);
  EXPECT_EQ(ch(3, 1), 0x000A);
  EXPECT_EQ(ch(3, 2), 'B');
}

TEST_F(TextScreenTest, ReadScreenTextLimitsAndStops) {
  s.putText(4, 0, 0x01, "ab" + sj("日本") + "c");
  EXPECT_EQ(s.readScreenText(4, 0, 80), "ab" + sj("日本") + "c");  // stops at the 0 after c
  EXPECT_EQ(s.readScreenText(4, 0, 3), "ab" + sj("日"));           // the last cell starts 日: taken whole
  EXPECT_EQ(s.readScreenText(4, 0, 4), "ab" + sj("日"));
  EXPECT_EQ(s.readScreenText(4, 0, 5), "ab" + sj("日本"));
  EXPECT_EQ(s.readScreenText(4, 7, 5), "");
}

TEST_F(TextScreenTest, RightAlignedFields) {
  struct Case {
    const char* digits;
    const char* shown;
  } cases[] = {
      {"0", "0"},           {"100", "100"},       {"1000", "1,000"},          {"12.5", "12.5"},
      {"1234.56", "1,234.56"}, {"999999", "999,999"}, {"1234567", "1,234,567"}, {"4294967295", "4,294,967,295"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.digits);
    s.putText(7, 60, 0x01, "##############");
    s.putNumberRightAligned(7, 70, 8, 0x41, k.digits);
    std::string shown = k.shown;
    int left = 71 - static_cast<int>(shown.size());
    EXPECT_EQ(s.readScreenText(7, left, static_cast<int>(shown.size())), shown);
    EXPECT_EQ(at(7, 70), 0xFF41);
    EXPECT_EQ(at(7, left), 0xFF41);
    // The rest of the field is cleared with 00:attr; the cells outside stay.
    if (shown.size() < 8) {
      EXPECT_EQ(ch(7, 63), 0);
      EXPECT_EQ(at(7, 63), 0x0041);
    }
    EXPECT_EQ(ch(7, 71), '#');
    if (shown.size() <= 8) {
      EXPECT_EQ(ch(7, 62), '#');
    }
  }
  s.putRightAligned(8, 10, 6, 0x21, "abc");
  EXPECT_EQ(s.readScreenText(8, 8, 3), "abc");
  EXPECT_EQ(ch(8, 5), 0);
  EXPECT_EQ(at(8, 5), 0x0021);
  EXPECT_EQ(at(8, 10) & 0xFF, 0x21);
}

TEST_F(TextScreenTest, ClearsAndAttributeRewrites) {
  s.putText(0, 0, 0x41, std::string(200, 'x'));
  s.clearCells(0, 78, 4, 0x05);
  EXPECT_EQ(ch(0, 78), 0);
  EXPECT_EQ(at(0, 79), 0x0005);
  EXPECT_EQ(ch(1, 1), 0);
  EXPECT_EQ(at(1, 1), 0x0005);
  EXPECT_EQ(ch(1, 2), 'x');
  s.setAttributes(2, 5, 3, 0x1245);
  EXPECT_EQ(at(2, 5), 0x1245);
  EXPECT_EQ(at(2, 7), 0x1245);
  EXPECT_EQ(ch(2, 5), 'x');
  s.clearScreen();
  EXPECT_EQ(s.characterWord(4095 * 2), 0);
  EXPECT_EQ(s.attributeWord(4095 * 2), 0xFFE1);
  EXPECT_EQ(TextScreen::cellOffset(3, 7), 3 * 160 + 14);
}

TEST_F(TextScreenTest, WindowDrawsFrameClearsInsideAndRestoresExactly) {
  for (int r = 0; r < 8; ++r) s.putText(r, 0, 0x41, std::string(80, 'a' + r));
  TextScreen before;
  for (int i = 0; i < vramCells; ++i) {
    before.characterWord(static_cast<std::uint16_t>(i * 2)) = s.characterWord(static_cast<std::uint16_t>(i * 2));
    before.attributeWord(static_cast<std::uint16_t>(i * 2)) = s.attributeWord(static_cast<std::uint16_t>(i * 2));
  }
  {
    WindowSave w = s.openWindow({10, 2, 20, 5, 0x61});
    ASSERT_TRUE(w.isOpen());
    EXPECT_EQ(w.origin(), TextScreen::cellOffset(2, 9));
    EXPECT_EQ(w.columns(), 13);
    EXPECT_EQ(w.rows(), 4);
    EXPECT_EQ(ch(2, 10), FrameTopLeft);
    EXPECT_EQ(ch(2, 15), FrameHorizontal);
    EXPECT_EQ(ch(2, 20), FrameTopRight);
    EXPECT_EQ(ch(3, 10), FrameVertical);
    EXPECT_EQ(ch(3, 20), FrameVertical);
    EXPECT_EQ(ch(5, 10), FrameBottomLeft);
    EXPECT_EQ(ch(5, 20), FrameBottomRight);
    EXPECT_EQ(at(2, 10), 0x0061);
    EXPECT_EQ(ch(3, 11), 0);
    EXPECT_EQ(at(3, 11), 0xFFE1);
    EXPECT_EQ(ch(3, 9), 'd');
    EXPECT_EQ(ch(3, 21), 'd');
    // A nested window, closed first by hand.
    WindowSave inner = s.openWindow({12, 3, 15, 6, 0x21});
    s.drawWindowRule({12, 4, 15, 6, 0x21});
    EXPECT_EQ(ch(4, 12), FrameHorizontal);
    EXPECT_EQ(ch(4, 15), FrameHorizontal);
    s.closeWindow(inner);
    EXPECT_FALSE(inner.isOpen());
    EXPECT_EQ(ch(3, 12), 0);
    EXPECT_EQ(ch(2, 12), FrameHorizontal);
  }  // the save closes itself
  for (int i = 0; i < vramCells; ++i) {
    auto off = static_cast<std::uint16_t>(i * 2);
    ASSERT_EQ(s.characterWord(off), before.characterWord(off)) << i;
    ASSERT_EQ(s.attributeWord(off), before.attributeWord(off)) << i;
  }
}

TEST_F(TextScreenTest, WindowRemovesDoubleWidthCharactersItsFrameCuts) {
  // Row 3: 漢 in columns 9-10 is cut by a left frame at 10; row 4: 字 in
  // 20-21 is cut by a right frame at 20. Row 5 holds a whole one at 8-9.
  s.putText(3, 9, 0x41, sj("漢"));
  s.putText(4, 20, 0x41, sj("字"));
  s.putText(5, 8, 0x41, sj("本"));
  std::uint16_t cutLeft = ch(3, 9), cutRight = ch(4, 21), whole = ch(5, 8);
  WindowSave w = s.openWindow({10, 3, 20, 5, 0x61});
  EXPECT_EQ(ch(3, 9), 0);
  EXPECT_EQ(at(3, 9), 0xFFE1);
  EXPECT_EQ(ch(4, 21), 0);
  EXPECT_EQ(at(4, 21), 0xFFE1);
  EXPECT_EQ(ch(5, 8), whole);  // not cut: its right half is column 9
  s.closeWindow(w);
  EXPECT_EQ(ch(3, 9), cutLeft);
  EXPECT_EQ(at(3, 9) & 0xFF, 0x41);
  EXPECT_EQ(ch(4, 21), cutRight);
  EXPECT_EQ(s.readScreenText(3, 9, 2), sj("漢"));
}

TEST_F(TextScreenTest, FailedOpenChangesNothingAndClosesAsNothing) {
  s.putText(2, 0, 0x41, std::string(80, 'q'));
  s.failNextAllocation();
  WindowSave w = s.openWindow({10, 2, 20, 5, 0x61});
  EXPECT_FALSE(w.isOpen());
  EXPECT_EQ(ch(2, 10), 'q');
  s.closeWindow(w);
  EXPECT_EQ(ch(2, 10), 'q');
  // Moving a save closes the one it replaces.
  WindowSave a = s.openWindow({10, 2, 20, 5, 0x61});
  a = s.openWindow({30, 2, 40, 5, 0x61});
  EXPECT_EQ(ch(2, 10), 'q');
  EXPECT_EQ(ch(2, 30), FrameTopLeft);
}

TEST_F(TextScreenTest, ScreenSaveHasOneSlot) {
  s.putText(0, 0, 0x41, "first");
  ASSERT_TRUE(s.saveScreen());
  s.putText(0, 0, 0x41, "second");
  ASSERT_TRUE(s.saveScreen());  // loses the first
  s.clearScreen();
  s.restoreScreen();
  EXPECT_EQ(s.readScreenText(0, 0, 6), "second");
  EXPECT_FALSE(s.screenSaved());
  s.clearScreen();
  s.restoreScreen();  // empty slot: nothing
  EXPECT_EQ(ch(0, 0), 0);
  s.failNextAllocation();
  EXPECT_FALSE(s.saveScreen());
  EXPECT_FALSE(s.screenSaved());
}

TEST_F(TextScreenTest, SmoothScrollKeepsThePc98RowSemantics) {
  for (int r = 0; r < 25; ++r) s.putText(r, 0, 0x41, std::string(1, static_cast<char>('A' + r)));
  // Band 3..20 up by one: row 4 into 3, ..., row 21 into 20, row 21 cleared.
  s.smoothScroll(3, 20, 1);
  EXPECT_EQ(ch(2, 0), 'C');
  EXPECT_EQ(ch(3, 0), 'E');
  EXPECT_EQ(ch(20, 0), 'V');
  EXPECT_EQ(ch(21, 0), 0);
  EXPECT_EQ(at(21, 0), 0x00E1);
  EXPECT_EQ(ch(22, 0), 'W');
  // Down by two: the band moves down and its top row is cleared.
  s.smoothScroll(3, 20, -2);
  EXPECT_EQ(ch(3, 0), 0);
  EXPECT_EQ(at(3, 0), 0x00E1);
  EXPECT_EQ(ch(4, 0), 0);
  EXPECT_EQ(ch(5, 0), 'E');
  EXPECT_EQ(ch(20, 0), 'T');
  EXPECT_EQ(ch(21, 0), 0);
}

TEST_F(TextScreenTest, CursorState) {
  EXPECT_FALSE(s.cursor().visible);
  s.setCursorShape(CursorBlink::Fast, CursorForm::Underline);
  s.setCursorPos(4, 12);
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_EQ(s.cursor().form, CursorForm::Underline);
  EXPECT_EQ(s.cursor().row, 4);
  EXPECT_EQ(s.cursor().column, 12);
  s.cursorOff();
  EXPECT_FALSE(s.cursor().visible);
}

TEST(ScreenRows, SettableAndClamped) {
  setScreenRows(80);
  EXPECT_EQ(screenRows(), 50);
  setScreenRows(20);
  EXPECT_EQ(screenRows(), 20);
  setScreenRows(25);
}

}  // namespace
}  // namespace kiro

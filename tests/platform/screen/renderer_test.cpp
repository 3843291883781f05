#include "platform/screen/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/screen/cell_view.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/pc98_glyphs.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/text_screen.h"
#include "vterm_screen.h"

namespace kiro {
namespace {

std::string sj(std::string_view utf8) {
  auto r = utf8ToSjis(utf8);
  EXPECT_TRUE(r.has_value()) << utf8;
  return r ? *r : std::string();
}

using Vt = test::VtScreen;

std::string hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

std::string rgb(const Rgb& c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "(%d,%d,%d)", c.red, c.green, c.blue);
  return buf;
}

Rgb rgbOf(const VTermColor& c) { return {c.rgb.red, c.rgb.green, c.rgb.blue}; }

// True when the 256-colour index is the entry nearest to want in the
// xterm palette (cube and grey ramp; the emulator's own grey ramp differs,
// so the index is checked, not its colour). Ties are all acceptable.
bool near256(const VTermColor& got, const Rgb& want) {
  if (!VTERM_COLOR_IS_INDEXED(&got) || got.indexed.idx < 16) return false;
  auto dist = [](const Rgb& a, const Rgb& b) {
    return (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
           (a.blue - b.blue) * (a.blue - b.blue);
  };
  static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
  int best = 1 << 30;
  Rgb chosen;
  for (int i = 16; i < 256; ++i) {
    Rgb e;
    if (i < 232) {
      int k = i - 16;
      e = {static_cast<std::uint8_t>(levels[k / 36]), static_cast<std::uint8_t>(levels[k / 6 % 6]),
           static_cast<std::uint8_t>(levels[k % 6])};
    } else {
      auto g = static_cast<std::uint8_t>(8 + 10 * (i - 232));
      e = {g, g, g};
    }
    best = std::min(best, dist(e, want));
    if (i == got.indexed.idx) chosen = e;
  }
  return dist(chosen, want) == best;
}

// The renderer's settings and the terminal's matching them.
struct Setting {
  ColourMode mode = ColourMode::TrueColour;
  AmbiguousWidth width = AmbiguousWidth::Narrow;
};

// Every cell of the emulator against the model of the VRAM and plane; the
// first mismatches, or "" when all agree. Where ambiguous characters are
// wide, one-cell glyphs show as their narrow forms and two-cell ones fill
// both cells.
std::string compare(const Vt& vt, const TextScreen& s, const GraphicsPlane& p, Setting setting, int columns = 80) {
  ColourMode mode = setting.mode;
  bool wide = setting.width == AmbiguousWidth::Wide;
  std::string errors;
  int shown = 0;
  auto fail = [&](int r, int c, const std::string& what) {
    if (++shown <= 12) errors += "(" + std::to_string(r) + "," + std::to_string(c) + ") " + what + "\n";
  };
  int rows = std::min(screenRows(), vt.rows_);
  columns = std::min(columns, vt.columns_);
  RowView view;
  for (int r = 0; r < rows; ++r) {
    viewRow(s, p, r, view);
    for (int c = 0; c < columns; ++c) {
      const CellView& v = view[c];
      VTermScreenCell cell = vt.cell(r, c);
      char32_t got = vt.glyph(r, c);
      char32_t want = v.glyph;
      if (v.width == 0) {
        // The right half: a wide glyph's second cell (the emulator keeps no
        // pen there: the left cell was checked), or what pads a narrow glyph
        // drawn in two cells.
        const CellView& left = view[c - 1];
        if (vt.cell(r, c - 1).width == 2) continue;
        want = left.fill && !wide ? left.fill : U' ';
        if (wide && glyphWidth(left.glyph) != GlyphWidth::Narrow) fail(r, c - 1, "two-cell glyph in one cell");
        if (got != want) fail(r, c, "right half " + hex(got) + " want " + hex(want));
      } else if (v.width == 2 && c + 1 >= columns) {
        if (got != U' ') fail(r, c, "clipped wide " + hex(got));
      } else {
        if (wide && v.width == 1) want = narrowForm(want);
        if (got != want) {
          fail(r, c, "glyph " + hex(got) + " want " + hex(want));
        } else if (v.width == 2 && cell.width != 2 && want >= 0x3000 && want < 0xA000) {
          fail(r, c, "wide glyph shown narrow " + hex(got));
        } else if (v.width == 1 && cell.width != 1) {
          fail(r, c, "one-cell glyph drawn over two cells " + hex(got));
        }
      }
      if (mode == ColourMode::Monochrome) {
        if (cell.attrs.reverse != ((v.flags & ViewReverse) != 0)) fail(r, c, "reverse");
      } else {
        VTermScreenCell raw = vt.rawCell(r, c);
        Rgb fg = rgbOf(cell.fg), bg = rgbOf(cell.bg);
        Rgb wantFg = v.foreground, wantBg = v.background;
        bool fgOk = mode == ColourMode::Colour256 ? near256(raw.fg, wantFg) : fg == wantFg;
        bool bgOk = mode == ColourMode::Colour256 ? near256(raw.bg, wantBg) : bg == wantBg;
        bool blank = want == U' ' && !(v.flags & ViewUnderline);
        if (!fgOk && !blank) fail(r, c, "fg " + rgb(fg) + " want " + rgb(wantFg));
        if (!bgOk) fail(r, c, "bg " + rgb(bg) + " want " + rgb(wantBg));
        if (cell.attrs.reverse) fail(r, c, "reverse set");
      }
      if (cell.attrs.underline != ((v.flags & ViewUnderline) ? 1u : 0u)) fail(r, c, "underline");
      // Blink and bold cannot be seen on a blank.
      bool blank = want == U' ' && !(v.flags & ViewUnderline);
      if (!blank && cell.attrs.blink != ((v.flags & ViewBlink) ? 1u : 0u)) fail(r, c, "blink");
      if (!blank && cell.attrs.bold != ((v.flags & ViewBold) ? 1u : 0u)) fail(r, c, "bold");
    }
  }
  return errors;
}

// Glyphs the terminal may draw at a column of its own choosing: each glyph
// written right after one of uncertain width without a cursor position
// (CUP or CHA) in between. "" when every such glyph was placed.
std::string unplacedGlyphs(const std::string& out) {
  std::string bad;
  bool afterUncertain = false;
  for (std::size_t i = 0; i < out.size();) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1b && i + 1 < out.size() && out[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < out.size() && (static_cast<unsigned char>(out[j]) < 0x40 || out[j] == '?')) ++j;
      if (j < out.size() && (out[j] == 'G' || out[j] == 'H')) afterUncertain = false;
      i = j + 1;
      continue;
    }
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    std::string glyph = out.substr(i, static_cast<std::size_t>(len));
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) c = c << 6 | (static_cast<unsigned char>(out[i + static_cast<std::size_t>(k)]) & 0x3F);
    if (afterUncertain) bad += glyph;
    afterUncertain = glyphWidth(c) == GlyphWidth::Uncertain;
    i += static_cast<std::size_t>(len);
  }
  return bad;
}

class RendererTest : public ::testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    setScreenRows(25);
    s.clearScreen();
    p.initGraphics();
    p.setPalette(programPalette);
    renderer.setAmbiguousWidth(GetParam().width);
  }
  bool wide() const { return GetParam().width == AmbiguousWidth::Wide; }
  // Renders the frame into vt and returns the bytes written.
  std::string render(Vt& target, TerminalRenderer& r) {
    std::string out;
    r.render(s, p, out);
    target.feed(out);
    return out;
  }
  std::string render() { return render(vt, renderer); }

  TextScreen s;
  GraphicsPlane p;
  Vt vt{25, 80, GetParam().width};
  TerminalRenderer renderer{GetParam().mode};
};

// A title list as the browser draws it: header, panel, 19 rows of titles,
// the function-key row on its buttons.
void drawTitleList(TextScreen& s, GraphicsPlane& p, int bar) {
  p.fillBox(0, 64, 639, 16 * 23 - 1, 0, 7);
  p.drawButtonRow(0, 8, 7);
  s.putText(0, 1, 0x21, sj("ＫＩＲＯ　ＰＣ－ＶＡＮ　ログ　リーダー"));
  s.putText(1, 1, 0x01, sj("ファイル: ") + "/home/user/logs/96-01-15.LOG");
  s.putText(2, 1, 0x41, sj("登録 ") + "1234" + sj(" 件中"));
  s.putNumberRightAligned(2, 30, 6, 0x01, std::to_string(bar + 1));
  s.putText(3, 1, 0x01, sj("番号  ＩＤ        日付      タイトル"));
  const char* titles[] = {"新しいサービスのお知らせ", "パソコン通信の楽しみ方について", "Ｒｅ：フロッピーの読み込みエラー",
                          "【求む】ＰＣ－９８０１用のゲーム", "ｲﾍﾞﾝﾄのお知らせ", "※重要※ 規約の改定について"};
  for (int i = 0; i < 19; ++i) {
    char head[40];
    std::snprintf(head, sizeof head, "%5d %c PCS%05d 96/01/%02d ", i + 1, i % 4 == 0 ? '*' : ' ', 10000 + i * 37,
                  i + 1);
    s.putText(4 + i, 1, 0x01, head);
    s.putText(4 + i, 33, i % 3 == 0 ? 0x41 : 0x01, sj(titles[i % 6]));
  }
  s.setAttributes(4 + bar, 1, 78, 0x05);
  const char* keys[] = {"Help", "Mark", "Del", "Copy", "Cut", "Grep", "Jump", "Sort", "Conf", "Quit"};
  for (int k = 0; k < 10; ++k) s.putText(24, (k < 5 ? 4 + k * 7 : 42 + (k - 5) * 7), 0x01, keys[k]);
}

TEST_P(RendererTest, JapaneseTextOnPanelsMatchesTheVram) {
  drawTitleList(s, p, 3);
  render();
  EXPECT_EQ(compare(vt, s, p, GetParam()), "");
  // The characters land in their own cells: 日 of the header at column 19.
  EXPECT_EQ(vt.glyph(3, 19), U'日');
  EXPECT_EQ(vt.glyph(24, 4), U'H');
}

TEST_P(RendererTest, OneCellCharactersFramesAndAmbiguousSymbols) {
  // JIS rows 9, 10 and 11 (one cell each), the PC-98 single-byte graphics,
  // the ambiguous symbols in two cells, box drawing of JIS row 8 and the NEC
  // row 12, Greek and Cyrillic.
  s.putText(0, 0, 0x01, "\x85\x40\x85\x41\x85\x9F\x86\x40\x86\x41|" + sj("ｱｲｳ") + "|");
  s.putText(1, 0, 0xE1, sj("★◇◆↑↓←→※○●□■△▽") + "X");
  s.putText(2, 0, 0x41, sj("┌─┬─┐│├┼┤└┴┘━┃┏") + "\x86\xA2\x86\xA3\x86\xA4\x86\xAC" + "Y");
  s.putText(3, 0, 0x21, sj("αβγΩДЖя§¶°±×÷"));
  std::uint16_t row4 = TextScreen::cellOffset(4, 0);
  for (int b = 0x80; b <= 0x9F; ++b) s.characterWord(static_cast<std::uint16_t>(row4 + (b - 0x80) * 2)) = b;
  WindowSave w = s.openWindow({40, 5, 70, 9, 0x41});
  s.drawWindowRule({40, 7, 70, 9, 0x41});
  s.putText(6, 42, 0x01, sj("ウィンドウの中の文字"));
  std::string out = render();
  EXPECT_EQ(compare(vt, s, p, GetParam()), "");
  // libvterm draws ambiguous glyphs one cell wide; other terminals may not,
  // so the renderer places the next glyph itself.
  EXPECT_EQ(unplacedGlyphs(out), "");
  EXPECT_EQ(vt.glyph(1, 28), U'X');  // 14 two-cell symbols before it
  EXPECT_EQ(vt.glyph(2, 38), U'Y');
  EXPECT_EQ(vt.glyph(5, 40), wide() ? U'+' : U'╭');
  EXPECT_EQ(vt.glyph(9, 70), wide() ? U'+' : U'╯');
  EXPECT_EQ(vt.glyph(0, 0), U'!');
}

TEST_P(RendererTest, FramesCuttingDoubleWidthCharactersAndReverseBars) {
  for (int r = 0; r < 25; ++r) s.putText(r, r % 2, 0x01, sj("日本語のテキストが行いっぱいに並んでいます。漢字かな交じり文の表示"));
  WindowSave a = s.openWindow({10, 3, 31, 8, 0x41});
  WindowSave b = s.openWindow({21, 6, 44, 12, 0x21});
  s.setAttributes(15, 0, 80, 0x05);
  s.setAttributes(16, 11, 20, 0x45);  // a bar that starts inside a character
  render();
  EXPECT_EQ(compare(vt, s, p, GetParam()), "");
  s.closeWindow(b);
  s.closeWindow(a);
  render();
  EXPECT_EQ(compare(vt, s, p, GetParam()), "");
}

// The issue of terminals with wide ambiguous characters: every frame piece
// takes exactly its cell, so the window is a closed rectangle and the text
// beside it stays; two-cell box pieces and symbols fill their two cells.
TEST_P(RendererTest, WindowFramesAreClosedRectanglesCellByCell) {
  for (int r = 1; r < 9; ++r) s.putText(r, 0, 0x01, "abcdefghijklmnopqrstuvwxyz");
  WindowSave w = s.openWindow({10, 2, 20, 6, 0x41});
  s.drawWindowRule({10, 4, 20, 6, 0x41});
  // The selector's separator: junctions at both ends.
  s.characterWord(TextScreen::cellOffset(4, 10)) = 0x94;
  s.characterWord(TextScreen::cellOffset(4, 20)) = 0x93;
  s.putText(3, 12, 0x01, "Help");
  s.putText(8, 10, 0x01, sj("┌─┐★") + "Z");
  std::string out = render();
  EXPECT_EQ(compare(vt, s, p, GetParam()), "");
  EXPECT_EQ(unplacedGlyphs(out), "");
  struct Row {
    int row;
    const char* narrow;
    const char* wide;
  } rows[] = {
      {1, "jklmnopqrstuv", "jklmnopqrstuv"}, {2, "j╭─────────╮v", "j+---------+v"},
      {3, "j│ Help    │v", "j| Help    |v"}, {4, "j├─────────┤v", "j+---------+v"},
      {5, "j│         │v", "j|         |v"}, {6, "j╰─────────╯v", "j+---------+v"},
      {7, "jklmnopqrstuv", "jklmnopqrstuv"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(vt.text(r.row, 9, 22), wide() ? r.wide : r.narrow);
    for (int c = 9; c < 22; ++c) EXPECT_EQ(vt.cell(r.row, c).width, 1) << c;
  }
  EXPECT_EQ(vt.text(8, 10, 19), wide() ? "┌─┐★Z" : "┌───┐ ★ Z");
  for (int c = 10; c < 18; c += 2) EXPECT_EQ(vt.cell(8, c).width, wide() ? 2 : 1) << c;
}

TEST_P(RendererTest, TextNeverControlsTheTerminal) {
  std::string hostile =
      "\x1b]0;owned\x07\x1b[2J\x1b[31mred\r\n\x07\x08\x7f\x1b[?1049l\x1b[10;10H\x1b"
      "c\x0e\x0f\x90\x9b";
  s.putText(0, 0, 0x01, hostile);
  s.putText(1, 0, 0x01, sj("漢") + hostile + sj("字"));
  // Direct cell writes of the C1 range and of 0xFF bytes.
  for (int b = 0; b < 32; ++b) s.characterWord(TextScreen::cellOffset(2, b)) = static_cast<std::uint16_t>(b);
  for (int b = 0; b < 32; ++b) s.characterWord(TextScreen::cellOffset(3, b)) = static_cast<std::uint16_t>(0xE0 + b);
  std::string out = render();
  EXPECT_EQ(vt.titles, 0);
  EXPECT_EQ(vt.bells, 0);
  EXPECT_EQ(compare(vt, s, p, GetParam()), "");
  for (char c : out) {
    auto b = static_cast<unsigned char>(c);
    // Only the renderer's own ESC sequences; no BEL, BS, CR, LF, SO, SI.
    EXPECT_TRUE(b >= 0x20 || b == 0x1b) << "byte " << int(b);
  }
  EXPECT_EQ(vt.glyph(0, 1), U']');
  EXPECT_EQ(vt.glyph(0, 4), U'o');
}

TEST_P(RendererTest, AttributesSecretUnderlineBlinkAndGraphicText) {
  s.putText(0, 0, 0x08 | 0x01, "underlined");
  s.putText(1, 0, 0x02 | 0x41, sj("点滅"));
  s.putText(2, 0, 0x40, "secret");  // bit 0 clear: not shown
  s.putText(3, 0, 0x44, "reverse-secret");
  s.putText(4, 0, 0xE5, sj("反転"));
  p.drawGraphicText(8 * 40, 16 * 10, sj("ＫＩＲＯ") + " v1", 12, true);
  p.drawGraphicText(8 * 40, 16 * 11, sj("ＫＩＲＯ") + " v1", 12, true);
  s.putText(10, 44, 0x01, "T");  // text crossing graphic text hides all of it
  render();
  EXPECT_EQ(compare(vt, s, p, GetParam()), "");
  EXPECT_EQ(vt.glyph(2, 0), U' ');
  EXPECT_EQ(vt.glyph(10, 40), U' ');
  EXPECT_EQ(vt.glyph(10, 44), U'T');
  EXPECT_EQ(vt.glyph(11, 40), U'Ｋ');
}

TEST_P(RendererTest, IncrementalFramesEqualFreshOnesAndUnchangedFramesEmitNothing) {
  std::mt19937 rng(1234);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string pieces[] = {"ABC", sj("日本語"), sj("★※"), sj("ｶﾀｶﾅ"), sj("┌─┐"), "\x1b[2J", "  ",
                                sj("表示テスト"), "\x86\xA2\x86\xA4", "\x85\x40\x86\x41"};
  std::vector<WindowSave> windows;
  for (int frame = 0; frame < 60; ++frame) {
    SCOPED_TRACE(frame);
    for (int op = 0; op < 6; ++op) {
      switch (pick(9)) {
        case 0:
        case 1: {
          const std::string& text = pieces[pick(10)];
          static const std::uint8_t attrs[] = {0x01, 0x41, 0x21, 0x05, 0xE1, 0x0B, 0x40, 0x03};
          s.putText(pick(25), pick(80), attrs[pick(8)], text);
          break;
        }
        case 2:
          if (windows.size() < 3) {
            int left = 1 + pick(60), top = pick(20);
            windows.push_back(s.openWindow({static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
                                            static_cast<std::uint8_t>(left + 2 + pick(16)),
                                            static_cast<std::uint8_t>(top + 2 + pick(4)), 0x41}));
          } else {
            s.closeWindow(windows.back());
            windows.pop_back();
          }
          break;
        case 3:
          s.setAttributes(pick(25), pick(80), pick(80), static_cast<std::uint16_t>(pick(2) ? 0x05 : 0x01));
          break;
        case 4: {
          int x = pick(600), y = pick(380);
          p.fillBox(x, y, x + 8 + pick(200), y + 8 + pick(100), static_cast<std::uint8_t>(pick(16)),
                    static_cast<std::uint8_t>(pick(16)));
          break;
        }
        case 5:
          s.smoothScroll(4, 20, static_cast<std::int16_t>(pick(2) ? 1 : -1));
          break;
        case 6:
          s.clearCells(pick(25), pick(80), pick(100), 0xE1);
          break;
        case 7:
          if (pick(2)) {
            s.setCursorShape(CursorBlink::Normal, pick(2) ? CursorForm::Block : CursorForm::Underline);
            s.setCursorPos(pick(25), pick(80));
          } else {
            s.cursorOff();
          }
          break;
        case 8:
          p.drawGraphicText(pick(600), pick(380), sj("図形文字") + "ab", static_cast<std::uint8_t>(pick(16)),
                            pick(2) != 0);
          break;
      }
    }
    std::string out = render();
    ASSERT_EQ(compare(vt, s, p, GetParam()), "");
    EXPECT_EQ(unplacedGlyphs(out), "");
    if (s.cursor().visible) {
      EXPECT_TRUE(vt.cursorVisible);
      EXPECT_EQ(vt.cursor().row, s.cursor().row);
      EXPECT_EQ(vt.cursor().col, s.cursor().column);
    } else {
      EXPECT_FALSE(vt.cursorVisible);
    }
    std::string again;
    renderer.render(s, p, again);
    EXPECT_EQ(again, "");
    if (frame % 10 == 9) {
      Vt fresh(25, 80, GetParam().width);
      TerminalRenderer other(GetParam().mode);
      other.setAmbiguousWidth(GetParam().width);
      render(fresh, other);
      for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
          VTermScreenCell a = vt.cell(r, c), b = fresh.cell(r, c);
          if (c > 0 && vt.cell(r, c - 1).width == 2) continue;
          ASSERT_EQ(vt.glyph(r, c), fresh.glyph(r, c)) << r << "," << c;
          ASSERT_EQ(a.width, b.width) << r << "," << c;
          ASSERT_TRUE(vterm_color_is_equal(&a.bg, &b.bg)) << r << "," << c;
          if (vt.glyph(r, c) != U' ') {
            ASSERT_TRUE(vterm_color_is_equal(&a.fg, &b.fg)) << r << "," << c;
          }
        }
      }
    }
  }
}

// The ambiguous width does not depend on the colours: the wide case is run
// with two of them.
INSTANTIATE_TEST_SUITE_P(Modes, RendererTest,
                         ::testing::Values(Setting{ColourMode::TrueColour, AmbiguousWidth::Narrow},
                                           Setting{ColourMode::Colour256, AmbiguousWidth::Narrow},
                                           Setting{ColourMode::Monochrome, AmbiguousWidth::Narrow},
                                           Setting{ColourMode::TrueColour, AmbiguousWidth::Wide},
                                           Setting{ColourMode::Monochrome, AmbiguousWidth::Wide}),
                         [](const auto& info) {
                           std::string name = info.param.mode == ColourMode::TrueColour  ? "TrueColour"
                                              : info.param.mode == ColourMode::Colour256 ? "Colour256"
                                                                                         : "Monochrome";
                           return name + (info.param.width == AmbiguousWidth::Wide ? "Wide" : "Narrow");
                         });

TEST(RendererBudget, CursorBarMoveAndFullRedraw) {
  setScreenRows(25);
  TextScreen s;
  GraphicsPlane p;
  p.initGraphics();
  p.setPalette(programPalette);
  TerminalRenderer r(ColourMode::TrueColour);
  drawTitleList(s, p, 5);
  std::string full;
  r.render(s, p, full);
  EXPECT_LE(full.size(), 24u * 1024);
  // The bar moves down one row: attributes of two rows and the number.
  s.setAttributes(9, 1, 78, 0x01);
  s.setAttributes(10, 1, 78, 0x05);
  s.putNumberRightAligned(2, 30, 6, 0x01, "7");
  std::string move;
  r.render(s, p, move);
  EXPECT_LE(move.size(), 400u) << move.size();
  EXPECT_GT(move.size(), 0u);

  // Every cell of a 25-row screen holding double-width text, on panels.
  TextScreen j;
  std::string line;
  for (int i = 0; i < 40; ++i) line += sj(i % 2 ? "語" : "漢");
  for (int row = 0; row < 25; ++row) j.putText(row, 0, row % 3 == 0 ? 0x41 : 0x01, line);
  TerminalRenderer fresh(ColourMode::TrueColour);
  std::string jfull;
  fresh.render(j, p, jfull);
  EXPECT_LE(jfull.size(), 24u * 1024) << jfull.size();
}

// Every glyph that fills one cell has a deliberate narrow form: none is
// left to the '?' of an unknown one.
TEST(NarrowForms, EveryOneCellGlyphHasOne) {
  std::vector<char32_t> glyphs;
  for (int b = 0; b < 256; ++b) glyphs.push_back(singleByteGlyph(static_cast<std::uint8_t>(b)));
  for (int j1 = 0x29; j1 <= 0x2B; ++j1) {
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      glyphs.push_back(oneCellGlyph({static_cast<std::uint8_t>(j1), static_cast<std::uint8_t>(j2)}));
    }
  }
  for (char32_t g : glyphs) {
    char32_t n = narrowForm(g);
    EXPECT_EQ(glyphWidth(n), GlyphWidth::Narrow) << hex(g);
    EXPECT_TRUE(n != U'?' || g == U'?') << hex(g);
  }
  EXPECT_EQ(narrowForm(U'╭'), U'+');
  EXPECT_EQ(narrowForm(U'━'), U'-');
  EXPECT_EQ(narrowForm(U'┃'), U'|');
}

// A terminal larger than the screen: the columns right of it take the panel
// colour of each row's last cell, the rows below that of the last row, and
// they are painted again only when that colour changes.
TEST(RendererOutside, WiderAndTallerTerminalsArePaintedAsTheirPanels) {
  setScreenRows(25);
  TextScreen s;
  GraphicsPlane p;
  p.initGraphics();
  p.setPalette(programPalette);
  drawTitleList(s, p, 5);
  p.fillBox(600, 16 * 4, 639, 16 * 6 - 1, 12, 12);  // rows 4 and 5 end in colour 12
  TerminalRenderer r(ColourMode::TrueColour);
  r.setTerminalSize(30, 100);
  Vt vt(30, 100);
  std::string out;
  r.render(s, p, out);
  vt.feed(out);
  EXPECT_EQ(compare(vt, s, p, Setting{}), "");
  auto colourAt = [&](int row, int column) { return rgbOf(vt.cell(row, column).bg); };
  auto panel = [&](int row) {
    auto c = p.colourOf(p.cellColour(row, 79));
    return Rgb{c.red, c.green, c.blue};
  };
  const Rgb twelve{p.colourOf(12).red, p.colourOf(12).green, p.colourOf(12).blue};
  EXPECT_EQ(panel(4), twelve);
  for (int row = 0; row < 30; ++row) {
    SCOPED_TRACE(row);
    for (int column = row < 25 ? 80 : 0; column < 100; ++column) {
      EXPECT_EQ(colourAt(row, column), panel(std::min(row, 24))) << column;
      EXPECT_EQ(vt.glyph(row, column), U' ');
    }
  }
  out.clear();
  r.render(s, p, out);
  EXPECT_EQ(out, "");
  // The panel of row 4 changes: that row's outside alone is painted again.
  p.fillBox(600, 16 * 4, 639, 16 * 5 - 1, 9, 9);
  out.clear();
  r.render(s, p, out);
  vt.feed(out);
  EXPECT_EQ(colourAt(4, 99), panel(4));
  EXPECT_EQ(colourAt(5, 99), twelve);
  EXPECT_NE(panel(4), twelve);
  EXPECT_LE(out.size(), 120u);
  // Without colours the outside is left as the terminal shows it.
  TerminalRenderer mono(ColourMode::Monochrome);
  mono.setTerminalSize(30, 100);
  out.clear();
  mono.render(s, p, out);
  EXPECT_EQ(out.find(";81H"), std::string::npos);
  EXPECT_EQ(out.find("[81G"), std::string::npos);
}

TEST(RendererClip, SmallerTerminalShowsTheTopLeftAndResizeRedraws) {
  setScreenRows(25);
  TextScreen s;
  GraphicsPlane p;
  p.initGraphics();
  std::string line;
  for (int i = 0; i < 40; ++i) line += sj("漢");
  for (int row = 0; row < 25; ++row) s.putText(row, row % 2, 0x01, line);
  TerminalRenderer r(ColourMode::TrueColour);
  r.setTerminalSize(20, 71);
  Vt small(20, 71);
  std::string out;
  r.render(s, p, out);
  small.feed(out);
  EXPECT_EQ(compare(small, s, p, Setting{}, 71), "");
  EXPECT_EQ(small.glyph(0, 70), U' ');  // the cut half of a character
  r.setTerminalSize(25, 80);
  Vt big(25, 80);
  out.clear();
  r.render(s, p, out);
  big.feed(out);
  EXPECT_EQ(compare(big, s, p, Setting{}), "");
}

}  // namespace
}  // namespace kiro

#include "platform/screen/pc98_glyphs.h"

#include <array>
#include <memory>
#include <string_view>

#include "platform/screen/sjis_unicode.h"

namespace kiro {
namespace {

// 80h..9Fh: block elements, box junctions, the window frames (95h 96h
// 9Ch..9Fh).
constexpr char32_t graphic80[32] = {
    U' ', U'▁', U'▂', U'▃', U'▄', U'▅', U'▆', U'▇', U'█', U'▏', U'▎', U'▍', U'▌', U'▋', U'▊', U'▉',
    U'┼', U'┴', U'┬', U'┤', U'├', U'─', U'│', U'▔', U'┌', U'┐', U'└', U'┘', U'╭', U'╮', U'╰', U'╯',
};

// E0h..F0h; the kanji units that follow cannot fit one cell.
constexpr char32_t graphicE0[17] = {
    U'═', U'╞', U'╪', U'╡', U'◢', U'◣', U'◥', U'◤', U'♠', U'♥', U'♦', U'♣', U'●', U'○', U'╱', U'╲', U'╳',
};

// JIS row 11 in the order of the box pieces of row 8.
constexpr char32_t row11[32] = {
    U'─', U'│', U'┌', U'┐', U'┘', U'└', U'├', U'┬', U'┤', U'┴', U'┼', U'━', U'┃', U'┏', U'┓', U'┛',
    U'┗', U'┣', U'┳', U'┫', U'┻', U'╋', U'┠', U'┯', U'┨', U'┷', U'┿', U'┝', U'┰', U'┥', U'┸', U'╂',
};

// Right arms of U+2500..U+254B: l light, h heavy, d the dashed line itself.
constexpr char rightArms[] = "lh..dd..dd..lhlh....lhlh....lhlllhhh........llhhllhhllhhllhhllhhllllhlhhhlhh";
static_assert(sizeof rightArms - 1 == 0x4C);

constexpr char32_t geta = U'〓';

// Narrow stand-ins for the one-cell glyphs above, for terminals that draw
// ambiguous characters wide.
constexpr std::u32string_view horizontalPieces = U"─━┄┅┈┉╌╍═╴╶╸╺╼╾";
constexpr std::u32string_view verticalPieces = U"│┃┆┇┊┋╎╏║╵╷╹╻╽╿";
struct NarrowForm {
  char32_t glyph;
  char32_t narrow;
};
constexpr NarrowForm narrowForms[] = {
    {U'╱', U'/'}, {U'╲', U'\\'}, {U'╳', U'X'}, {U'▁', U'_'}, {U'▂', U'_'}, {U'▃', U'_'}, {U'▍', U'|'},
    {U'▎', U'|'}, {U'▏', U'|'},  {U'▔', U'-'}, {U'◢', U'/'}, {U'◣', U'\\'}, {U'◤', U'/'}, {U'◥', U'\\'},
    {U'●', U'O'}, {U'○', U'o'},  {U'♠', U'*'}, {U'♥', U'*'}, {U'♦', U'*'}, {U'♣', U'*'}, {U'←', U'<'},
    {U'↑', U'^'}, {U'→', U'>'},  {U'↓', U'v'},
};

struct TwoCellTable {
  std::array<char32_t, 94 * 94> glyphs{};
  TwoCellTable() {
    for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
      for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
        char32_t c = sjisToUnicode(jisToSjis(static_cast<std::uint8_t>(j1), static_cast<std::uint8_t>(j2)));
        if (j1 == 0x2C && j2 >= 0x24 && j2 < 0x24 + 0x4C) c = 0x2500 + (j2 - 0x24);
        // Private-use and control results have no glyph a terminal shows.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xE000 && c <= 0xF8FF)) c = 0;
        glyphs[(j1 - 0x21) * 94 + (j2 - 0x21)] = c ? c : geta;
      }
    }
  }
};

}  // namespace

char32_t singleByteGlyph(std::uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return code;
  if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + (code - 0xA1);
  if (code >= 0x80 && code <= 0x9F) return graphic80[code - 0x80];
  if (code >= 0xE0 && code <= 0xF0) return graphicE0[code - 0xE0];
  // The ROM's arrows at 1Ch..1Fh.
  static constexpr char32_t arrows[4] = {U'→', U'←', U'↑', U'↓'};
  if (code >= 0x1C && code <= 0x1F) return arrows[code - 0x1C];
  return U' ';
}

char32_t oneCellGlyph(JisCode jis) {
  int k = jis.j2 - 0x21;
  if (k < 0 || k > 0x5D) return U' ';
  switch (jis.j1) {
    case 0x29:
      return static_cast<char32_t>(jis.j2);
    case 0x2A:
      return k < 63 ? 0xFF61 + k : U' ';
    case 0x2B:
      return k < 32 ? row11[k] : U' ';
    default:
      return U' ';
  }
}

char32_t twoCellGlyph(JisCode jis) {
  if (jis.j1 < 0x21 || jis.j1 > 0x7E || jis.j2 < 0x21 || jis.j2 > 0x7E) return geta;
  static const std::unique_ptr<TwoCellTable> table = std::make_unique<TwoCellTable>();
  return table->glyphs[(jis.j1 - 0x21) * 94 + (jis.j2 - 0x21)];
}

char32_t rightArmFill(char32_t glyph) {
  if (glyph < 0x2500 || glyph >= 0x254C) return 0;
  switch (rightArms[glyph - 0x2500]) {
    case 'l':
      return U'─';
    case 'h':
      return U'━';
    case 'd':
      return glyph;
    default:
      return 0;
  }
}

char32_t narrowForm(char32_t glyph) {
  if (glyphWidth(glyph) == GlyphWidth::Narrow) return glyph;
  for (const NarrowForm& f : narrowForms) {
    if (f.glyph == glyph) return f.narrow;
  }
  if (horizontalPieces.find(glyph) != std::u32string_view::npos) return U'-';
  if (verticalPieces.find(glyph) != std::u32string_view::npos) return U'|';
  // Corners (the rounded ones too) and junctions.
  if (glyph >= 0x2500 && glyph <= 0x257F) return U'+';
  // The other block elements are mostly filled.
  if (glyph >= 0x2580 && glyph <= 0x259F) return U'#';
  return U'?';
}

GlyphWidth glyphWidth(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return GlyphWidth::Narrow;
  if (c >= 0xFF61 && c <= 0xFF9F) return GlyphWidth::Narrow;
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
      (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6)) {
    return GlyphWidth::Wide;
  }
  return GlyphWidth::Uncertain;
}

}  // namespace kiro

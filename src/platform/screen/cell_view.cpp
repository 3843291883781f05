#include "platform/screen/cell_view.h"

#include <algorithm>
#include <utility>

#include "platform/screen/jis_code.h"
#include "platform/screen/pc98_glyphs.h"

namespace kiro {
namespace {

Rgb planeColour(const GraphicsPlane& plane, int row, int column) {
  if (!plane.shown()) return {};
  auto c = plane.colourOf(plane.cellColour(row, column));
  return {c.red, c.green, c.blue};
}

bool isBlank(std::uint16_t w) { return w == 0 || w == 0x20; }

// The cells of a row where graphic text shows: a run of cells holding
// graphic text outside every open window shows only when none of its cells
// holds text, so that a banner never fills the gaps between the words of
// what is written over it.
void graphicCells(const TextScreen& screen, const GraphicsPlane& plane, int row,
                  std::array<bool, screenColumns>& shows) {
  shows.fill(false);
  if (!plane.holdsGraphicText()) return;
  auto holdsGraphic = [&](int column) {
    return plane.graphicTextAt(row, column).character != 0 && !screen.windowCovers(row, column);
  };
  for (int column = 0; column < screenColumns;) {
    if (!holdsGraphic(column)) {
      ++column;
      continue;
    }
    int end = column;
    bool clean = true;
    for (; end < screenColumns && holdsGraphic(end); ++end) clean = clean && isBlank(screen.characterAt(row, end));
    if (clean) std::fill(shows.begin() + column, shows.begin() + end, true);
    column = end;
  }
}

// The glyph of a single cell word, or of a two-cell pair when the next word
// is its right half. Returns the width taken (1 or 2).
int glyphOf(std::uint16_t w, std::uint16_t next, bool hasNext, char32_t& glyph) {
  if (!isJisWord(w)) {
    glyph = singleByteGlyph(static_cast<std::uint8_t>(w));
    return 1;
  }
  JisCode jis = jisOfWord(w);
  if (isOneCellJis(jis.j1) && !isRightHalf(w)) {
    glyph = oneCellGlyph(jis);
    return 1;
  }
  if (isLeftHalf(w) && hasNext && next == (w | 0x80)) {
    glyph = twoCellGlyph(jis);
    return 2;
  }
  // Half a character (its other half overwritten): the PC-98 would show
  // half a glyph; a terminal cannot.
  glyph = U' ';
  return 1;
}

}  // namespace

Rgb attributeColour(std::uint8_t attr) {
  return {static_cast<std::uint8_t>(attr & 0x40 ? 255 : 0), static_cast<std::uint8_t>(attr & 0x80 ? 255 : 0),
          static_cast<std::uint8_t>(attr & 0x20 ? 255 : 0)};
}

void viewRow(const TextScreen& screen, const GraphicsPlane& plane, int row, RowView& out) {
  std::array<bool, screenColumns> graphic;
  graphicCells(screen, plane, row, graphic);
  for (int column = 0; column < screenColumns;) {
    CellView& v = out[column];
    v = CellView{};
    std::uint16_t w = screen.characterAt(row, column);
    auto attr = static_cast<std::uint8_t>(screen.attributeAt(row, column));
    bool hasNext = column + 1 < screenColumns;
    std::uint16_t next = hasNext ? screen.characterAt(row, column + 1) : 0;
    v.foreground = attributeColour(attr);
    v.background = planeColour(plane, row, column);
    if (attr & AttrUnderline) v.flags |= ViewUnderline;
    if (attr & AttrBlink) v.flags |= ViewBlink;
    int width = 1;
    const GraphicText& g = plane.graphicTextAt(row, column);
    if (graphic[column]) {
      bool nextFree = hasNext && graphic[column + 1];
      width = glyphOf(g.character, plane.graphicTextAt(row, column + 1).character, nextFree, v.glyph);
      auto c = plane.colourOf(g.colour);
      v.foreground = {c.red, c.green, c.blue};
      if (g.bold) v.flags |= ViewBold;
    } else {
      width = glyphOf(w, next, hasNext, v.glyph);
    }
    if (attr & AttrReverse) {
      std::swap(v.foreground, v.background);
      v.flags |= ViewReverse;
    }
    if (!(attr & AttrVisible)) v.glyph = U' ';
    v.width = static_cast<std::uint8_t>(width);
    if (width == 2) {
      if (glyphWidth(v.glyph) != GlyphWidth::Wide) v.fill = rightArmFill(v.glyph);
      CellView& right = out[column + 1];
      right = v;
      right.glyph = U' ';
      right.fill = 0;
      right.width = 0;
    }
    column += width;
  }
}

}  // namespace kiro

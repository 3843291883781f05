/*
 * Keeps the plane as one byte per pixel and, for each text cell, a cached background colour and
 * one graphic text character. Pixel writes only mark the cells they touch; the colour is counted
 * again when cellColour next asks for it. Graphic text never becomes pixels: drawGraphicText
 * stores character words, which fillBox and clearGraphics remove. Pixels hold palette indices
 * until colourOf looks them up, so a palette change recolours what is already drawn.
 */
#include "platform/screen/graphics_plane.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/sjis_text.h"
#include "platform/screen/jis_code.h"

namespace kiro {

GraphicsPlane& graphics() {
  static GraphicsPlane plane;
  return plane;
}

GraphicsPlane::GraphicsPlane() : pixels_(static_cast<std::size_t>(graphicsWidth) * maxGraphicsHeight, 0) {
  cellChanged_.fill(true);
  setDefaultPalette();
}

void GraphicsPlane::initGraphics() {
  graphicsOff();
  setDefaultPalette();
  clearGraphics(0);
  graphicsOn();
}

void GraphicsPlane::restoreGraphics() {
  graphicsOff();
  setDefaultPalette();
  clearGraphics(0);
}

void GraphicsPlane::setPalette(const Palette& table) {
  for (int i = 0; i < 16; ++i) {
    if (analogPalette_) {
      // The table runs green, red, blue but Rgb8 starts with red, hence index 1 first. Green 15,
      // red 10, blue 10 becomes {170, 255, 170}.
      colours_[i] = {static_cast<std::uint8_t>(table[i * 3 + 1] * 17), static_cast<std::uint8_t>(table[i * 3] * 17),
                     static_cast<std::uint8_t>(table[i * 3 + 2] * 17)};
    } else {
      // The 8-colour board: byte n of the table is colour n's digital
      // colour, and colours 8..15 repeat 0..7.
      std::uint8_t d = table[i % 8];
      // Digital colour 6 has bits 1 and 2 set, so it gives red and green at 255: yellow.
      colours_[i] = {static_cast<std::uint8_t>(d & 2 ? 255 : 0), static_cast<std::uint8_t>(d & 4 ? 255 : 0),
                     static_cast<std::uint8_t>(d & 1 ? 255 : 0)};
    }
  }
}

void GraphicsPlane::setDefaultPalette() {
  // The 8-colour board's default is the identity map, not the first bytes of
  // the 16-colour table (which would make colours 1..4 black).
  static constexpr Palette digitalDefault = {0, 1, 2, 3, 4, 5, 6, 7};
  setPalette(analogPalette_ ? defaultPalette : digitalDefault);
}

void GraphicsPlane::setPaletteEntry(int index, std::uint8_t green, std::uint8_t red, std::uint8_t blue) {
  if (!analogPalette_ || index < 0 || index > 15) return;
  colours_[index] = {static_cast<std::uint8_t>((red & 15) * 17), static_cast<std::uint8_t>((green & 15) * 17),
                     static_cast<std::uint8_t>((blue & 15) * 17)};
}

GraphicsPlane::Rgb8 GraphicsPlane::colourOf(std::uint8_t index) const { return colours_[index & 15]; }

std::uint8_t GraphicsPlane::pixel(int x, int y) const {
  if (x < 0 || x >= graphicsWidth || y < 0 || y >= maxGraphicsHeight) return 0;
  return pixels_[static_cast<std::size_t>(y) * graphicsWidth + x];
}

void GraphicsPlane::setPixel(int x, int y, std::uint8_t colour) {
  if (x < 0 || x >= graphicsWidth || y < 0 || y >= maxGraphicsHeight) return;
  pixels_[static_cast<std::size_t>(y) * graphicsWidth + x] = colour & 15;
  // Pixel (100, 40) marks row 2, column 12.
  cellChanged_[(y / 16) * screenColumns + x / 8] = true;
}

void GraphicsPlane::markChanged(int x1, int y1, int x2, int y2) {
  for (int row = y1 / 16; row <= y2 / 16; ++row) {
    auto first = cellChanged_.begin() + row * screenColumns;
    // std::fill stops before its end, hence the + 1: x 30..81 marks columns 3..10.
    std::fill(first + x1 / 8, first + x2 / 8 + 1, true);
  }
}

const GraphicText& GraphicsPlane::graphicTextAt(int row, int column) const {
  return texts_[static_cast<std::size_t>(row * screenColumns + column) % vramCells];
}

void GraphicsPlane::fillRect(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, graphicsWidth - 1);
  y2 = std::min(y2, maxGraphicsHeight - 1);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) pixels_[static_cast<std::size_t>(y) * graphicsWidth + x] = colour & 15;
  }
  // A rectangle off the plane must not reach markChanged: x 700..710 clips to 700..639, which
  // would give std::fill a backwards range.
  if (x1 <= x2 && y1 <= y2) markChanged(x1, y1, x2, y2);
}

std::uint8_t GraphicsPlane::recountCellColour(std::size_t cell) const {
  // Each return below stores the new colour, so the mark can go first. The method is const, yet it
  // writes the mutable cache.
  cellChanged_[cell] = false;
  std::uint8_t& colour = cellColours_[cell];
  std::size_t row = cell / screenColumns, column = cell % screenColumns;
  const std::uint8_t* p = &pixels_[row * 16 * graphicsWidth + column * 8];
  // Most cells lie inside one panel: eight pixels at a time settle those.
  std::uint64_t first;
  std::memcpy(&first, p, 8);
  // The product repeats the first pixel in all eight bytes, 7 giving 0707070707070707h, so one
  // comparison settles the top line whatever the byte order. The other 15 lines are then compared
  // with it.
  bool uniform = first == p[0] * 0x0101010101010101ull;
  for (int y = 1; uniform && y < 16; ++y) uniform = std::memcmp(p, p + y * graphicsWidth, 8) == 0;
  if (uniform) return colour = p[0];
  int counts[16] = {};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) ++counts[p[y * graphicsWidth + x] & 15];
  }
  // A one-pixel line through the centre no longer decides the whole cell;
  // the centre only breaks a tie.
  std::uint8_t best = p[8 * graphicsWidth + 4] & 15;
  // Only a strictly larger count replaces best, so the centre colour keeps a tie. With 16
  // centre-coloured pixels and 56 each of colours 2 and 3, colour 2 wins because it is met first.
  for (std::uint8_t c = 0; c < 16; ++c) {
    if (counts[c] > counts[best]) best = c;
  }
  return colour = best;
}

// Painting over most of a cell paints over the graphic text drawn there, as
// the same cell's background then takes the painted colour.
void GraphicsPlane::eraseGraphicText(int x1, int y1, int x2, int y2) {
  for (int row = std::max(0, y1 / 16); row <= std::min(maxScreenRows - 1, y2 / 16); ++row) {
    int covered = std::min(y2, row * 16 + 15) - std::max(y1, row * 16) + 1;
    for (int column = std::max(0, x1 / 8); column <= std::min(screenColumns - 1, x2 / 8); ++column) {
      int across = std::min(x2, column * 8 + 7) - std::max(x1, column * 8) + 1;
      // More than 64 of the 128 pixels must be covered; exactly half keeps the text. Both factors
      // are tested because two negative ones multiply to a positive: a rectangle ending at x -7, y
      // -15 still reaches cell 0 with -6 and -14, product 84.
      if (covered > 0 && across > 0 && covered * across > 64) texts_[row * screenColumns + column] = {};
    }
  }
}

void GraphicsPlane::clearGraphics(std::uint8_t borderColour) {
  std::fill(pixels_.begin(), pixels_.end(), static_cast<std::uint8_t>(borderColour & 15));
  // Every cell now has one known colour, so the cache is filled directly and nothing needs a
  // recount.
  cellColours_.fill(borderColour & 15);
  cellChanged_.fill(false);
  texts_.fill({});
  // Nothing else turns this flag off: eraseGraphicText may remove the last text and leave it true.
  holdsGraphicText_ = false;
}

void GraphicsPlane::fillBox(int x1, int y1, int x2, int y2, std::uint8_t fillColour, std::uint8_t borderColour) {
  // The corners may come in either order; sorting them first makes the + 1 and - 1 below shrink
  // the box.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  fillRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fillColour);
  // Only fillBox erases graphic text under a box; drawBox on its own leaves it in place.
  eraseGraphicText(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  drawBox(x1, y1, x2, y2, borderColour);
}

void GraphicsPlane::drawBox(int x1, int y1, int x2, int y2, std::uint8_t borderColour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  fillRect(x1, y1, x2, y1, borderColour);
  fillRect(x1, y2, x2, y2, borderColour);
  fillRect(x1, y1, x1, y2, borderColour);
  fillRect(x2, y1, x2, y2, borderColour);
}

void GraphicsPlane::drawLine(int x1, int y1, int x2, int y2, std::uint8_t borderColour, std::uint16_t linePattern) {
  // The GDC draws from the left end, and a vertical line from its top end:
  // the pattern starts there.
  if (x1 > x2 || (x1 == x2 && y1 > y2)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  int dx = x2 - x1;
  int dy = std::abs(y2 - y1);
  int sy = y1 <= y2 ? 1 : -1;
  // Bresenham's method: err decides after each dot whether x, y or both step. From (0,0) to (4,2)
  // it starts at 2 and visits (0,0), (1,0), (2,1), (3,1), (4,2).
  int err = dx - dy;
  int x = x1;
  int y = y1;
  for (int dot = 0;; ++dot) {
    // dot also counts the skipped pixels, so the pattern repeats every 16 steps: step 17 uses bit
    // 1.
    if (linePattern & (1u << (dot % 16))) setPixel(x, y, borderColour);
    // Tested after drawing, so a line whose ends coincide still gets its one dot.
    if (x == x2 && y == y2) break;
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      ++x;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

void GraphicsPlane::drawButtonRow(int which, std::uint8_t fillColour, std::uint8_t borderColour) {
  static constexpr int lefts[10] = {30, 86, 142, 198, 254, 334, 390, 446, 502, 558};
  // 382..399 and 366..383 on 25 rows: measured from the plane's bottom.
  int bottom = height() - 1 - (which ? 16 : 0);
  // Each box is 52 pixels wide and 18 high, two more than a text row. The two button rows
  // therefore share two pixel lines, where the one drawn later shows.
  for (int left : lefts) fillBox(left, bottom - 17, left + 51, bottom, fillColour, borderColour);
}

int GraphicsPlane::drawGraphicText(int x, int y, std::string_view text, std::uint8_t borderColour, bool bold) {
  auto place = [&](int column, std::uint16_t word) {
    int row = y / 16;
    // Characters outside the screen are dropped, but x still advances, so the returned position
    // counts them too.
    if (column < 0 || column >= screenColumns || row < 0 || row >= maxScreenRows) return;
    texts_[row * screenColumns + column] = {word, static_cast<std::uint8_t>(borderColour & 15), bold};
    holdsGraphicText_ = true;
  };
  for (std::size_t k = 0; k < text.size() && text[k] != '\0'; ++k) {
    auto b = static_cast<std::uint8_t>(text[k]);
    // A lead byte without a valid trail byte, as at the end of a cut string, is placed as a
    // single-byte character.
    if (isLeadByte(b) && k + 1 < text.size() && isTrailByte(static_cast<std::uint8_t>(text[k + 1]))) {
      // The ++k consumes the trail byte. Bytes 88h 9Fh give JIS 30h 21h, so the left cell gets
      // 2110h and the right cell 2190h.
      JisCode jis = sjisToJis(b, static_cast<std::uint8_t>(text[++k]));
      std::uint16_t left = leftCellWord(jis);
      place(x / 8, left);
      // The character generator gives JIS rows 9 to 11 as 8-dot glyphs, so
      // they advance like a half-width character.
      if (isOneCellJis(jis.j1)) {
        x += 8;
        continue;
      }
      place(x / 8 + 1, static_cast<std::uint16_t>(left | 0x80));
      x += 16;
    } else {
      place(x / 8, b);
      x += 8;
    }
  }
  return x;
}

}  // namespace kiro

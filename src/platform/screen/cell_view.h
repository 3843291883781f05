#pragma once

#include <array>
#include <cstdint>

#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"

// What one terminal cell should show for the VRAM and the plane: the model
// the renderer draws and the headless display reports, so that both agree.
namespace kiro {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Style flags of a cell view.
constexpr std::uint8_t ViewReverse = 0x01;  // fg and bg are already swapped
constexpr std::uint8_t ViewUnderline = 0x02;
constexpr std::uint8_t ViewBlink = 0x04;
constexpr std::uint8_t ViewBold = 0x08;  // graphic text drawn bold

struct CellView {
  // The Unicode character; ' ' for blanks, secret text and broken halves.
  char32_t glyph = U' ';
  // Cells it takes: 1, 2 (a double-width character; the next cell has
  // width 0), or 0 for the right half of the cell before.
  std::uint8_t width = 1;
  // For a two-cell glyph that is narrow on terminals: what fills its right
  // cell (' ', or a line that joins a box piece to its right); 0 otherwise.
  char32_t fill = 0;
  Rgb foreground;
  Rgb background;
  std::uint8_t flags = 0;
  friend bool operator==(const CellView&, const CellView&) = default;
};

using RowView = std::array<CellView, screenColumns>;

// The view of one row. Text colour from the attribute's digital colour,
// background from the plane's colour covering most of the cell, through the
// palette (black while the plane is off), reverse swapping them; a
// double-width cell takes the style of its left half. Graphic text shows in
// cells that hold no text and no open window covers, never in a run of it
// that text crosses.
void viewRow(const TextScreen& screen, const GraphicsPlane& plane, int row, RowView& out);

// Text colour of an attribute byte: bits 5 blue, 6 red, 7 green, each full
// intensity.
Rgb attributeColour(std::uint8_t attr);

}  // namespace kiro

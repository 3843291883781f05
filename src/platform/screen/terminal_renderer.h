#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/cell_view.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"

// Turns VRAM + plane into terminal bytes: UTF-8 text, SGR colours, only the
// cells that differ from what the terminal shows. It keeps that copy; it
// writes nothing itself.
namespace kiro {

enum class ColourMode : std::uint8_t { TrueColour, Colour256, Monochrome };

// How the terminal draws East Asian ambiguous characters (box pieces,
// arrows, Greek, ...): one cell, as most settings do, or two, as CJK
// settings do.
enum class AmbiguousWidth : std::uint8_t { Narrow, Wide };

// TrueColour when COLORTERM says truecolor or 24bit, Monochrome when
// NO_COLOR is set (and not empty), else Colour256.
ColourMode colourModeFromEnvironment();

// True when NO_COLOR asks for monochrome (the session then also takes the
// monochrome option).
bool noColorRequested();

class TerminalRenderer {
 public:
  explicit TerminalRenderer(ColourMode mode = ColourMode::TrueColour);

  // The terminal's size; a change makes the next render a full redraw,
  // clipped to it.
  void setTerminalSize(int rows, int columns);
  // The next render starts from a cleared terminal and draws every cell.
  void invalidate();
  // Appends to out what brings the terminal from the last frame to this one
  // (nothing when the frame is unchanged and the cursor stayed).
  void render(const TextScreen& screen, const GraphicsPlane& plane, std::string& out);

  ColourMode colourMode() const { return mode_; }
  void setColourMode(ColourMode mode);
  // Where ambiguous characters are wide, every glyph that must fill one
  // cell is drawn with a character narrow on every terminal, and two-cell
  // glyphs fill their two cells by themselves. A change redraws everything.
  AmbiguousWidth ambiguousWidth() const { return ambiguous_; }
  void setAmbiguousWidth(AmbiguousWidth width);

 private:
  struct Pen {
    Rgb foreground;
    Rgb background;
    std::uint8_t flags = 0;
    bool known = false;
  };
  void moveTo(int row, int column, std::string& out);
  void setPen(const CellView& v, std::string& out);
  void putGlyph(char32_t c, std::string& out);
  // The terminal's cells outside the 80 x screenRows screen: the columns
  // right of it take the panel colour of the row's last cell, the rows
  // below it that of the last row.
  void paintOutside(const GraphicsPlane& plane, int rows, std::string& out);

  ColourMode mode_;
  AmbiguousWidth ambiguous_ = AmbiguousWidth::Narrow;
  int termRows_ = 25;
  int termColumns_ = 80;
  bool full_ = true;
  std::vector<RowView> shown_;
  // The colour each terminal row shows outside the screen (unknown: none).
  std::vector<std::optional<Rgb>> outsideShown_;
  Pen pen_;
  int curRow_ = -1;  // -1: unknown
  int curColumn_ = -1;
  CursorState cursorShown_;
  bool cursorKnown_ = false;
};

}  // namespace kiro

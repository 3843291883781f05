#pragma once

#include <cstdint>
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

  ColourMode mode_;
  int termRows_ = 25;
  int termColumns_ = 80;
  bool full_ = true;
  std::vector<RowView> shown_;
  Pen pen_;
  int curRow_ = -1;  // -1: unknown
  int curColumn_ = -1;
  CursorState cursorShown_;
  bool cursorKnown_ = false;
};

}  // namespace kiro

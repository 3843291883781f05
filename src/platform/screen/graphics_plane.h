#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/screen/text_screen.h"

// The graphics plane behind the text: 640 x (16 x screenRows) pixels of
// palette indices 0..15 (bit 0 blue plane, 1 red, 2 green, 3 intensity).
// A text cell (row, column) covers x = column*8 .. +7, y = row*16 .. +15;
// the display takes a cell's background from the colour covering most of
// those 128 pixels.
namespace kiro {

constexpr int graphicsWidth = 640;
constexpr int maxGraphicsHeight = 16 * maxScreenRows;

// Sixteen colours, three bytes each in the order green, red, blue, each an
// intensity 0..15.
using Palette = std::array<std::uint8_t, 48>;

// The PC-98 default palette, loaded at start-up and exit.
extern const Palette defaultPalette;
// The program's palette: light-grey background 0, black 7, set after
// start-up and after every child program.
extern const Palette programPalette;
// Monochrome mode: 2, 7, 8, 10 and 15 white, everything else black.
extern const Palette monochromePalette;

// A text drawn into the plane by drawGraphicText, kept per cell: the
// display shows it in cells whose VRAM holds no text.
struct GraphicText {
  std::uint16_t character = 0;  // a character word as in the text VRAM
  std::uint8_t colour = 0;
  bool bold = false;
};

class GraphicsPlane {
 public:
  GraphicsPlane();
  GraphicsPlane(const GraphicsPlane&) = delete;
  GraphicsPlane& operator=(const GraphicsPlane&) = delete;

  // Start-up and after child programs: default palette, plane cleared to
  // colour 0, display on.
  void initGraphics();
  // Exit: default palette, plane cleared to 0, display off.
  void restoreGraphics();
  void graphicsOn() { shown_ = true; }
  void graphicsOff() { shown_ = false; }
  bool shown() const { return shown_; }

  // Loads a whole palette. In 8-colour mode only the first 8 bytes count:
  // byte n is the digital colour (bit 0 blue, 1 red, 2 green) of colour n.
  void setPalette(const Palette& table);
  // The default table of the current mode: defaultPalette on the 16-colour
  // board, colour n as digital colour n on the 8-colour one.
  void setDefaultPalette();
  // One entry (intensities 0..15); 16-colour mode only, nothing in 8-colour
  // mode or for an index above 15.
  void setPaletteEntry(int index, std::uint8_t green, std::uint8_t red, std::uint8_t blue);
  // The host always has the 16-colour board; tests may switch it off.
  void setAnalogPalette(bool on) { analogPalette_ = on; }
  bool analogPalette() const { return analogPalette_; }
  // Colour i as 8-bit red, green, blue (intensity x 17).
  struct Rgb8 {
    std::uint8_t red, green, blue;
  };
  Rgb8 colourOf(std::uint8_t index) const;

  // Fills the whole plane with borderColour; graphic texts are erased.
  void clearGraphics(std::uint8_t borderColour);
  // Fills x1+1..x2-1 by y1+1..y2-1 with fillColour, then draws the border.
  void fillBox(int boxX1, int boxY1, int boxX2, int boxY2, std::uint8_t fillColour, std::uint8_t borderColour);
  // The one-pixel border of the rectangle x1..x2 by y1..y2.
  void drawBox(int boxX1, int boxY1, int boxX2, int boxY2, std::uint8_t borderColour);
  // A line with a 16-dot pattern (FFFFh solid), bit 0 first; 0 bits leave
  // the pixel as it was.
  void drawLine(int boxX1, int boxY1, int boxX2, int boxY2, std::uint8_t borderColour,
                std::uint16_t linePattern = 0xFFFF);
  // The ten function-key button boxes: row 0 = the bottom text row, 1 = the
  // row above (y 382..399 and 366..383 on 25 rows).
  void drawButtonRow(int which, std::uint8_t fillColour, std::uint8_t borderColour);
  // Draws Shift JIS text at pixel (x, y): kept as text for the cells it
  // covers (column x/8, row y/16). Returns x advanced by 8 per half-width
  // (one-cell JIS rows 9 to 11 included) and 16 per full-width character.
  int drawGraphicText(int graphicTextX, int graphicTextY, std::string_view text, std::uint8_t borderColour,
                      bool graphicTextBold);

  // Pixels outside the plane read as 0 and are never written.
  std::uint8_t pixel(int x, int y) const;
  // The colour covering most of the cell's 8 x 16 pixels; a tie goes to the
  // colour of the centre pixel, else to the lower index. 0 outside the
  // plane.
  std::uint8_t cellColour(int row, int column) const {
    if (row < 0 || row >= maxScreenRows || column < 0 || column >= screenColumns) return 0;
    std::size_t cell = static_cast<std::size_t>(row) * screenColumns + column;
    return cellChanged_[cell] ? recountCellColour(cell) : cellColours_[cell];
  }
  void setPixel(int x, int y, std::uint8_t colour);
  int height() const { return 16 * screenRows(); }
  const GraphicText& graphicTextAt(int row, int column) const;
  // False while no graphic text is kept anywhere (after clearGraphics).
  bool holdsGraphicText() const { return holdsGraphicText_; }

 private:
  void fillRect(int x1, int y1, int x2, int y2, std::uint8_t colour);
  void eraseGraphicText(int x1, int y1, int x2, int y2);
  // The cells whose pixels x1..x2 by y1..y2 (inside the plane) changed.
  void markChanged(int x1, int y1, int x2, int y2);
  std::uint8_t recountCellColour(std::size_t cell) const;

  std::vector<std::uint8_t> pixels_;
  // cellColour of every cell, worked out again only after its pixels
  // changed: the display asks for all of them at every frame.
  mutable std::array<std::uint8_t, screenColumns * maxScreenRows> cellColours_{};
  mutable std::array<bool, screenColumns * maxScreenRows> cellChanged_{};
  std::array<GraphicText, vramCells> texts_{};
  std::array<Rgb8, 16> colours_{};
  bool shown_ = false;
  bool analogPalette_ = true;
  bool holdsGraphicText_ = false;
};

// The program's one graphics plane.
GraphicsPlane& graphics();

}  // namespace kiro

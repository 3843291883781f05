#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

// The virtual PC-98 text VRAM: a character plane and an attribute plane of
// 16-bit words, 80 words per row. Every screen of the program writes here;
// the display shows it.
//
// Character words: a single byte has high byte 0 (0 shows as a blank and is
// what every clear writes). A double-width character from its JIS code j1 j2
// is the word j2:(j1 - 20h) in its left cell and the same word with bit 7 of
// the low byte set in its right cell; JIS rows 9 to 11 are one-cell
// characters written as the left word only.
//
// Attribute low byte: bit 0 shown (0 = secret), 1 blink, 2 reverse,
// 3 underline, 4 vertical line, 5 blue, 6 red, 7 green.
namespace kiro {

constexpr int screenColumns = 80;
constexpr int maxScreenRows = 50;
// The page has more cells than 80 x 25; clears cover all of them and every
// offset wraps inside them.
constexpr int vramCells = 4096;

// Attribute bits and the values the program writes with.
constexpr std::uint8_t AttrVisible = 0x01;
constexpr std::uint8_t AttrBlink = 0x02;
constexpr std::uint8_t AttrReverse = 0x04;
constexpr std::uint8_t AttrUnderline = 0x08;
constexpr std::uint8_t AttrVerticalLine = 0x10;
constexpr std::uint8_t AttrWhite = 0xE1;

// The PC-98 single-byte graphic characters of the window frames.
constexpr std::uint8_t FrameHorizontal = 0x95;
constexpr std::uint8_t FrameVertical = 0x96;
constexpr std::uint8_t FrameTopLeft = 0x9C;
constexpr std::uint8_t FrameTopRight = 0x9D;
constexpr std::uint8_t FrameBottomLeft = 0x9E;
constexpr std::uint8_t FrameBottomRight = 0x9F;

// Number of text rows, fixed at start-up from the terminal height (at most
// 50); every layout is computed from it. 25 until set.
int screenRows();
// Sets screenRows, clamped to 1..50 (start-up and tests).
void setScreenRows(int rows);

// The rectangle of a framed window, frames included. Callers keep
// 1 <= windowLeft and windowRight <= 78: the save area takes one more column
// on each side.
struct WindowRect {
  std::uint8_t windowLeft = 0;
  std::uint8_t windowTop = 0;
  std::uint8_t windowRight = 0;
  std::uint8_t windowBottom = 0;
  std::uint8_t windowAttr = 0;
};

class TextScreen;

// What a framed window covers, saved by openWindow and put back by
// closeWindow (or when it goes out of scope). An empty save is the handle 0
// of a failed open: closing it does nothing. Windows are closed in reverse
// order of opening.
class WindowSave {
 public:
  WindowSave() = default;
  WindowSave(const WindowSave&) = delete;
  WindowSave& operator=(const WindowSave&) = delete;
  WindowSave(WindowSave&& o) noexcept;
  // Closes the window this one holds first.
  WindowSave& operator=(WindowSave&& o) noexcept;
  ~WindowSave();

  bool isOpen() const { return cells_ != nullptr; }
  explicit operator bool() const { return isOpen(); }
  // VRAM byte offset of (windowTop, windowLeft - 1), saved columns
  // (windowRight - windowLeft + 3) and rows (windowBottom - windowTop + 1).
  std::uint16_t origin() const { return origin_; }
  std::uint16_t columns() const { return columns_; }
  std::uint16_t rows() const { return rows_; }

 private:
  friend class TextScreen;
  TextScreen* screen_ = nullptr;
  std::uint16_t origin_ = 0;
  std::uint16_t columns_ = 0;
  std::uint16_t rows_ = 0;
  // columns x rows character words, then as many attribute words.
  std::unique_ptr<std::uint16_t[]> cells_;
};

enum class CursorBlink : std::uint8_t { Normal, Fast };
enum class CursorForm : std::uint8_t { Block, Underline };

// The hardware cursor as the display should show it.
struct CursorState {
  bool visible = false;
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  CursorBlink blink = CursorBlink::Normal;
  CursorForm form = CursorForm::Block;
};

class TextScreen {
 public:
  TextScreen();
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  // Byte offset of (row, column) in either plane: row * 160 + column * 2.
  static std::uint16_t cellOffset(int row, int column);

  // All 4096 cells: character 0, attribute word FFE1h.
  void clearScreen();
  // count cells from (row, column), running on over the row end: character
  // 0, attribute word 00:attr.
  void clearCells(int row, int column, int count, std::uint8_t attr);
  // Writes NUL-terminated Shift JIS text (the view ends at its first NUL).
  // Sets only the attribute low byte; a two-byte character (even a one-cell
  // one of JIS rows 9 to 11) that would start in column 79 goes to column 0
  // of the next row after a blank with attr; no clipping at the row end.
  // Empty text writes nothing.
  void putText(int row, int column, std::uint8_t attr, std::string_view text);
  // Clears the width cells ending at rightColumn with attr, then writes the
  // bytes of text as single-byte characters so the last lands on
  // rightColumn.
  void putRightAligned(int row, int rightColumn, int width, std::uint8_t attr, std::string_view text);
  // As putRightAligned for a decimal string ("1234" or "12.5"): a comma
  // between every three integer digits, attribute word FFh:attr.
  void putNumberRightAligned(int row, int rightColumn, int width, std::uint8_t attr, std::string_view digits);
  // Writes attrWord into count attribute cells; characters untouched.
  void setAttributes(int row, int column, int count, std::uint16_t attrWord);

  // Saves the covered area (one more column each side), draws the frame
  // (9Ch 95h 9Dh / 96h / 9Eh 95h 9Fh with windowAttr), clears the inside to
  // 0/FFE1h and removes double-width characters the frame cuts. An empty
  // save when no memory can be had; then nothing on the screen changes.
  WindowSave openWindow(const WindowRect& rect);
  // Puts the saved cells back and empties the save; nothing for an empty one.
  void closeWindow(WindowSave& save);
  // True while an open window's rectangle (frames included) covers the
  // cell: graphic text does not show there.
  bool windowCovers(int row, int column) const { return windowDepth_[cellIndex(cellOffset(row, column))] != 0; }
  // Character 95h with windowAttr in columns windowLeft..windowRight of row
  // windowTop (callers set windowTop to an inner row for a separator).
  void drawWindowRule(const WindowRect& rect);

  // Copies the first screenRows rows into the one save slot (a second save
  // before the restore loses the first). OutOfMemory leaves the slot empty.
  Status saveScreen();
  // Copies the slot back and empties it; nothing when it is empty.
  void restoreScreen();
  bool screenSaved() const { return saved_ != nullptr; }

  // Cells from (row, column) back to Shift JIS: at most cellCount cells
  // (a double-width character starting in the last one is taken whole),
  // stopping at a character word 0.
  std::string readScreenText(int row, int column, int cellCount) const;

  // count > 0 moves rows topRow+1..bottomRow+1 up by one row, count times,
  // clearing row bottomRow+1 (0/00E1h) each step; count < 0 moves
  // topRow..bottomRow-1 down, clearing topRow.
  void smoothScroll(int topRow, int bottomRow, std::int16_t count);

  void cursorOn();
  void cursorOff();
  // cursorOn, then the cursor form.
  void setCursorShape(CursorBlink blink, CursorForm form);
  void setCursorPos(int row, int column);
  const CursorState& cursor() const { return cursor_; }

  // Start-up and exit: clears the screen (the host has no line modes).
  void setLineMode();

  // Direct cell access at a cellOffset byte offset (wrapping inside the
  // page), for the screens that write cells themselves.
  std::uint16_t& characterWord(std::uint16_t offset) { return chars_[(offset >> 1) % vramCells]; }
  std::uint16_t& attributeWord(std::uint16_t offset) { return attrs_[(offset >> 1) % vramCells]; }
  std::uint16_t characterWord(std::uint16_t offset) const { return chars_[(offset >> 1) % vramCells]; }
  std::uint16_t attributeWord(std::uint16_t offset) const { return attrs_[(offset >> 1) % vramCells]; }
  // The same by position.
  std::uint16_t characterAt(int row, int column) const { return characterWord(cellOffset(row, column)); }
  std::uint16_t attributeAt(int row, int column) const { return attributeWord(cellOffset(row, column)); }

  // Test seam: the next openWindow or saveScreen fails as if out of memory.
  void failNextAllocation() { failNextAllocation_ = true; }

 private:
  bool allocationAllowed();
  static std::uint16_t cellIndex(std::uint16_t offset) { return (offset >> 1) % vramCells; }
  // Adds step to the window count of every cell inside the save's frames.
  void markWindow(const WindowSave& save, int step);

  std::array<std::uint16_t, vramCells> chars_{};
  std::array<std::uint16_t, vramCells> attrs_{};
  // How many open windows cover each cell.
  std::array<std::uint8_t, vramCells> windowDepth_{};
  std::unique_ptr<std::uint16_t[]> saved_;
  int savedRows_ = 0;
  CursorState cursor_;
  bool failNextAllocation_ = false;
};

// The program's one text screen.
TextScreen& textScreen();

}  // namespace kiro

/*
 * Stores text and attributes as two parallel arrays of 4096 cells and edits them in place. A row
 * and column become a byte offset, then a cell index that wraps at the end of the page, so writes
 * run on from row to row. Opening a window copies the covered cells into a WindowSave, draws over
 * them and raises a per-cell cover count; closing it, by call, assignment or destruction, lowers
 * the count and copies the cells back. Nested windows must therefore close innermost first. The
 * whole-screen save is one separate slot that knows nothing of windows.
 */
#include "platform/screen/text_screen.h"

#include <algorithm>
#include <new>

#include "base/sjis_text.h"
#include "platform/screen/jis_code.h"

namespace kiro {
namespace {

int rowsSetting = 25;

}  // namespace

int screenRows() { return rowsSetting; }
void setScreenRows(int rows) { rowsSetting = std::clamp(rows, 1, maxScreenRows); }

TextScreen& textScreen() {
  static TextScreen screen;
  return screen;
}

WindowSave::WindowSave(WindowSave&& o) noexcept
    : screen_(o.screen_), origin_(o.origin_), columns_(o.columns_), rows_(o.rows_), cells_(std::move(o.cells_)) {
  // A null screen_ marks a handle that owns no window. Without this the destructor of the
  // moved-from save would call closeWindow as well.
  o.screen_ = nullptr;
}

WindowSave& WindowSave::operator=(WindowSave&& o) noexcept {
  if (this != &o) {
    // Must come before the members are overwritten: replacing cells_ first would free the saved
    // cells without restoring them and leave their cover count raised.
    if (screen_) screen_->closeWindow(*this);
    screen_ = o.screen_;
    origin_ = o.origin_;
    columns_ = o.columns_;
    rows_ = o.rows_;
    cells_ = std::move(o.cells_);
    o.screen_ = nullptr;
  }
  return *this;
}

WindowSave::~WindowSave() {
  if (screen_) screen_->closeWindow(*this);
}

TextScreen::TextScreen() { clearScreen(); }

std::uint16_t TextScreen::cellOffset(int row, int column) {
  // The cut to 16 bits agrees with the page wrap, because 65536 bytes are exactly 8 pages of 4096
  // cells. Row 0, column -1 gives 65534, which is cell 32767 and wraps to 4095; row 24, column 79
  // gives 3998, cell 1999.
  return static_cast<std::uint16_t>(row * 160 + column * 2);
}

bool TextScreen::allocationAllowed() {
  if (!failNextAllocation_) return true;
  // The flag works once: the refusal resets it, so the following allocation is tried normally.
  failNextAllocation_ = false;
  return false;
}

void TextScreen::clearScreen() {
  chars_.fill(0);
  // Neither windowDepth_ nor the save slot is touched, so a window open across a clear still
  // counts as covering its cells and writes its old contents back when closed.
  attrs_.fill(0xFFE1);
}

void TextScreen::clearCells(int row, int column, int count, std::uint8_t attr) {
  std::uint16_t i = cellIndex(cellOffset(row, column));
  for (int n = 0; n < count; ++n, i = (i + 1) % vramCells) {
    chars_[i] = 0;
    attrs_[i] = attr;
  }
}

void TextScreen::putText(int row, int column, std::uint8_t attr, std::string_view text) {
  std::uint16_t i = cellIndex(cellOffset(row, column));
  auto put = [&](std::uint16_t word) {
    chars_[i] = word;
    attrs_[i] = static_cast<std::uint16_t>((attrs_[i] & 0xFF00) | attr);
    i = (i + 1) % vramCells;
  };
  for (std::size_t k = 0; k < text.size() && text[k] != '\0'; ++k) {
    auto b = static_cast<std::uint8_t>(text[k]);
    // A lead byte without a valid trail (the text ends, or a stray byte)
    // is shown as the single byte it is rather than swallowing what follows.
    if (!isLeadByte(b) || k + 1 >= text.size() || !isTrailByte(static_cast<std::uint8_t>(text[k + 1]))) {
      put(b);
      continue;
    }
    // The ++k consumes the trail byte here; the loop's own increment then steps to the next
    // character.
    JisCode jis = sjisToJis(b, static_cast<std::uint8_t>(text[++k]));
    std::uint16_t left = leftCellWord(jis);
    if (i % screenColumns == screenColumns - 1) {
      // Never split a double-width character over two rows. The PC-98
      // program tested this before it knew the width, so a one-cell pair
      // (JIS rows 9 to 11) moves to the next row as well; kept, since the
      // screens were laid out with it.
      put(0x0020);
    }
    put(left);
    // For JIS 3021h the two words are 2110h and 2190h: bit 7 of the low byte tells the right half
    // from the left.
    if (!isOneCellJis(jis.j1)) put(static_cast<std::uint16_t>(left | 0x80));
  }
}

void TextScreen::putRightAligned(int row, int rightColumn, int width, std::uint8_t attr, std::string_view text) {
  // Clearing first also sets the attribute high byte to 0, which the writes below keep. With
  // rightColumn 10 and width 5, columns 6 to 10 are cleared and "abc" starts at column 8.
  clearCells(row, rightColumn - width + 1, width, attr);
  // find gives npos when there is no NUL, so the minimum is then the full size.
  std::size_t len = std::min(text.size(), text.find('\0'));
  std::uint16_t i = cellIndex(cellOffset(row, rightColumn - static_cast<int>(len) + 1));
  for (std::size_t k = 0; k < len; ++k, i = (i + 1) % vramCells) {
    chars_[i] = static_cast<std::uint8_t>(text[k]);
    attrs_[i] = static_cast<std::uint16_t>((attrs_[i] & 0xFF00) | attr);
  }
}

void TextScreen::putNumberRightAligned(int row, int rightColumn, int width, std::uint8_t attr,
                                       std::string_view digits) {
  clearCells(row, rightColumn - width + 1, width, attr);
  std::size_t len = std::min(digits.size(), digits.find('\0'));
  std::size_t dot = digits.substr(0, len).find('.');
  std::size_t intLen = dot == std::string_view::npos ? len : dot;
  std::uint16_t i = cellIndex(cellOffset(row, rightColumn));
  auto put = [&](char c) {
    chars_[i] = static_cast<std::uint8_t>(c);
    attrs_[i] = static_cast<std::uint16_t>(0xFF00 | attr);
    // Steps left. Adding vramCells before subtracting keeps the value from going negative at index
    // 0, which wraps to 4095.
    i = (i + vramCells - 1) % vramCells;
  };
  // Written from the right: "1234.5" has intLen 4, so this loop puts 5 and the point, and the next
  // puts 4, 3, 2, a comma and 1, giving "1,234.5". Commas take cells too, so width must allow for
  // them.
  for (std::size_t k = len; k > intLen; --k) put(digits[k - 1]);  // fraction and '.'
  for (std::size_t n = 0; n < intLen; ++n) {
    if (n > 0 && n % 3 == 0) put(',');
    put(digits[intLen - 1 - n]);
  }
}

void TextScreen::setAttributes(int row, int column, int count, std::uint16_t attrWord) {
  std::uint16_t i = cellIndex(cellOffset(row, column));
  for (int n = 0; n < count; ++n, i = (i + 1) % vramCells) attrs_[i] = attrWord;
}

WindowSave TextScreen::openWindow(const WindowRect& r) {
  WindowSave save;
  int columns = r.windowRight - r.windowLeft + 3;
  int rows = r.windowBottom - r.windowTop + 1;
  // allocationAllowed is tested last, so a rectangle refused for its size does not use up a
  // pending test failure.
  if (columns <= 0 || rows <= 0 || !allocationAllowed()) return save;
  std::size_t words = static_cast<std::size_t>(columns) * rows * 2;
  save.cells_.reset(new (std::nothrow) std::uint16_t[words]);
  if (!save.cells_) return save;
  // Set only once the memory is there: from here on, destroying the save closes the window, while
  // the earlier returns hand back an inert one.
  save.screen_ = this;
  save.origin_ = cellOffset(r.windowTop, r.windowLeft - 1);
  save.columns_ = static_cast<std::uint16_t>(columns);
  save.rows_ = static_cast<std::uint16_t>(rows);
  std::uint16_t* chars = save.cells_.get();
  std::uint16_t* attrs = chars + columns * rows;
  // The copy must finish before any cell is drawn. Columns 10 to 20 save 13 columns, 9 to 21, so
  // the outer cells changed below are restored too.
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      std::uint16_t i = cellIndex(static_cast<std::uint16_t>(save.origin_ + y * 160 + x * 2));
      chars[y * columns + x] = chars_[i];
      attrs[y * columns + x] = attrs_[i];
    }
  }
  auto cell = [&](int row, int column, std::uint16_t ch, std::uint16_t attr) {
    std::uint16_t i = cellIndex(cellOffset(row, column));
    chars_[i] = ch;
    attrs_[i] = attr;
  };
  for (int row = r.windowTop; row <= r.windowBottom; ++row) {
    bool top = row == r.windowTop;
    bool bottom = row == r.windowBottom;
    // A double-width character cut by the frame would show half a glyph:
    // remove it while the window is open (the save area brings it back).
    if (isLeftHalf(characterAt(row, r.windowLeft - 1))) cell(row, r.windowLeft - 1, 0, 0xFFE1);
    if (isRightHalf(characterAt(row, r.windowRight + 1))) cell(row, r.windowRight + 1, 0, 0xFFE1);
    for (int column = r.windowLeft; column <= r.windowRight; ++column) {
      bool edge = column == r.windowLeft || column == r.windowRight;
      if (top || bottom) {
        std::uint8_t ch = FrameHorizontal;
        if (column == r.windowLeft) ch = top ? FrameTopLeft : FrameBottomLeft;
        if (column == r.windowRight) ch = top ? FrameTopRight : FrameBottomRight;
        cell(row, column, ch, r.windowAttr);
      } else if (edge) {
        cell(row, column, FrameVertical, r.windowAttr);
      } else {
        cell(row, column, 0, 0xFFE1);
      }
    }
  }
  markWindow(save, 1);
  return save;
}

void TextScreen::markWindow(const WindowSave& save, int step) {
  // The save area takes one column more on each side than the window.
  for (int y = 0; y < save.rows_; ++y) {
    // Skips the two outer columns, which are saved but not covered: 13 saved columns mark x from 1
    // to 11.
    for (int x = 1; x + 1 < save.columns_; ++x) {
      std::uint8_t& depth = windowDepth_[cellIndex(static_cast<std::uint16_t>(save.origin_ + y * 160 + x * 2))];
      // A count rather than a flag, so closing an inner window leaves the cells still covered by
      // the outer one marked.
      depth = static_cast<std::uint8_t>(depth + step);
    }
  }
}

void TextScreen::closeWindow(WindowSave& save) {
  if (!save.cells_) {
    save.screen_ = nullptr;
    return;
  }
  markWindow(save, -1);
  const std::uint16_t* chars = save.cells_.get();
  const std::uint16_t* attrs = chars + save.columns_ * save.rows_;
  for (int y = 0; y < save.rows_; ++y) {
    for (int x = 0; x < save.columns_; ++x) {
      std::uint16_t i = cellIndex(static_cast<std::uint16_t>(save.origin_ + y * 160 + x * 2));
      // Anything written in the area while the window was open is lost here. Closing an outer
      // window first would put its old cells over the one still open.
      chars_[i] = chars[y * save.columns_ + x];
      attrs_[i] = attrs[y * save.columns_ + x];
    }
  }
  save.cells_.reset();
  save.screen_ = nullptr;
}

void TextScreen::drawWindowRule(const WindowRect& r) {
  for (int column = r.windowLeft; column <= r.windowRight; ++column) {
    std::uint16_t i = cellIndex(cellOffset(r.windowTop, column));
    chars_[i] = FrameHorizontal;
    attrs_[i] = r.windowAttr;
  }
}

Status TextScreen::saveScreen() {
  // The old copy goes before the new one is attempted, which is why a failure leaves the slot
  // empty rather than stale.
  saved_.reset();
  savedRows_ = 0;
  if (!allocationAllowed()) return failWith(ErrorCode::OutOfMemory);
  int rows = screenRows();
  std::size_t cells = static_cast<std::size_t>(rows) * screenColumns;
  saved_.reset(new (std::nothrow) std::uint16_t[cells * 2]);
  if (!saved_) return failWith(ErrorCode::OutOfMemory);
  // The row count is kept with the copy so that restoreScreen uses the size that was saved, even
  // if screenRows has changed since. At 25 rows the slot holds 2000 character words, then 2000
  // attribute words.
  savedRows_ = rows;
  std::copy_n(chars_.begin(), cells, saved_.get());
  std::copy_n(attrs_.begin(), cells, saved_.get() + cells);
  return ok();
}

void TextScreen::restoreScreen() {
  if (!saved_) return;
  std::size_t cells = static_cast<std::size_t>(savedRows_) * screenColumns;
  std::copy_n(saved_.get(), cells, chars_.begin());
  std::copy_n(saved_.get() + cells, cells, attrs_.begin());
  saved_.reset();
  savedRows_ = 0;
}

std::string TextScreen::readScreenText(int row, int column, int cellCount) const {
  std::string out;
  std::uint16_t offset = cellOffset(row, column);
  for (int n = 0; n < cellCount;) {
    std::uint16_t w = characterWord(static_cast<std::uint16_t>(offset + n * 2));
    if (w == 0) break;
    if (!isJisWord(w)) {
      out.push_back(static_cast<char>(w & 0xFF));
      ++n;
      continue;
    }
    JisCode jis = jisOfWord(w);
    std::uint16_t sjis = jisToSjis(jis.j1, jis.j2);
    out.push_back(static_cast<char>(sjis >> 8));
    out.push_back(static_cast<char>(sjis & 0xFF));
    // Skips the right half of a double-width character, whose code was already taken from its left
    // cell.
    n += isOneCellJis(jis.j1) ? 1 : 2;
  }
  return out;
}

void TextScreen::smoothScroll(int topRow, int bottomRow, std::int16_t count) {
  auto copyRow = [&](int from, int to) {
    std::uint16_t f = cellIndex(cellOffset(from, 0));
    std::uint16_t t = cellIndex(cellOffset(to, 0));
    for (int x = 0; x < screenColumns; ++x) {
      chars_[(t + x) % vramCells] = chars_[(f + x) % vramCells];
      attrs_[(t + x) % vramCells] = attrs_[(f + x) % vramCells];
    }
  };
  auto clearRow = [&](int row) {
    std::uint16_t i = cellIndex(cellOffset(row, 0));
    for (int x = 0; x < screenColumns; ++x) {
      chars_[(i + x) % vramCells] = 0;
      attrs_[(i + x) % vramCells] = 0x00E1;
    }
  };
  // The PC-98 moves the row below the band too and leaves it blank on every
  // upward step; the viewer relies on that row semantics, so it is kept.
  for (int step = 0; step < count; ++step) {
    // Goes top down so that each row is read before it is overwritten. With rows 2 to 4, row 3
    // goes to 2, 4 to 3 and 5 to 4, then row 5 is cleared.
    for (int row = topRow; row <= bottomRow; ++row) copyRow(row + 1, row);
    clearRow(bottomRow + 1);
  }
  for (int step = 0; step < -count; ++step) {
    // Bottom up for the same reason: going top down would copy topRow into every row of the band.
    for (int row = bottomRow; row > topRow; --row) copyRow(row - 1, row);
    clearRow(topRow);
  }
}

void TextScreen::cursorOn() { cursor_.visible = true; }
void TextScreen::cursorOff() { cursor_.visible = false; }

void TextScreen::setCursorShape(CursorBlink blink, CursorForm form) {
  cursorOn();
  cursor_.blink = blink;
  cursor_.form = form;
}

void TextScreen::setCursorPos(int row, int column) {
  cursor_.row = static_cast<std::uint8_t>(row);
  cursor_.column = static_cast<std::uint8_t>(column);
}

void TextScreen::setLineMode() { clearScreen(); }

}  // namespace kiro

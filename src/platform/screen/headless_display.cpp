/*
 * Copies each presented frame into its own vectors, so that checks can run after the screen has
 * changed. present and capture both go through take, which stores the views from viewRow beside
 * the raw character and attribute words. text builds UTF-8 from the views, and row, dump and
 * contains build on text; attrSpans reads the stored attributes.
 */
#include "platform/screen/headless_display.h"

#include <cstdio>

#include "platform/screen/sjis_unicode.h"

namespace kiro {

HeadlessDisplay::HeadlessDisplay(bool install) {
  if (install) {
    previous_ = display();
    installed_ = true;
    setDisplay(this);
  }
  // Taken even when not installed, so the readers have a frame before the first present.
  take(textScreen(), graphics());
}

HeadlessDisplay::~HeadlessDisplay() {
  // Restores only while this is still the current display, so one set later stays.
  if (installed_ && display() == this) setDisplay(previous_);
}

void HeadlessDisplay::present(const TextScreen& screen, const GraphicsPlane& plane) {
  ++presents_;
  take(screen, plane);
  // Runs after the copy, so the callback sees the new frame; calling an empty std::function would
  // throw.
  if (onPresent) onPresent(*this);
}

void HeadlessDisplay::capture() { take(textScreen(), graphics()); }

void HeadlessDisplay::take(const TextScreen& screen, const GraphicsPlane& plane) {
  // The readers check against this stored count, which stays right for the copy if screenRows()
  // changes later.
  rows_ = screenRows();
  views_.resize(rows_);
  chars_.resize(static_cast<std::size_t>(rows_) * screenColumns);
  attrs_.resize(chars_.size());
  for (int r = 0; r < rows_; ++r) {
    viewRow(screen, plane, r, views_[r]);
    for (int c = 0; c < screenColumns; ++c) {
      chars_[r * screenColumns + c] = screen.characterAt(r, c);
      attrs_[r * screenColumns + c] = screen.attributeAt(r, c);
    }
  }
  cursor_ = screen.cursor();
}

std::string HeadlessDisplay::text(int r, int column, int cells) const {
  std::string out;
  if (r < 0 || r >= rows_) return out;
  for (int c = column; c < column + cells && c < screenColumns; ++c) {
    if (c < 0) continue;
    const CellView& v = views_[r][c];
    if (v.width == 0) {
      // The right half of a character whose left half is outside the range.
      if (c == column) out.push_back(' ');
      continue;
    }
    appendUtf8(out, v.glyph);
    // The fill stands for the right cell, so a narrow glyph over two cells yields two characters.
    if (v.width == 2 && v.fill != 0) appendUtf8(out, v.fill);
  }
  return out;
}

std::string HeadlessDisplay::row(int r) const {
  std::string out = text(r, 0, screenColumns);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string HeadlessDisplay::dump() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d ", r);
    out += label;
    out += text(r, 0, screenColumns);
    out += "|\n";
  }
  return out;
}

std::string HeadlessDisplay::attrSpans(int r) const {
  std::string out;
  if (r < 0 || r >= rows_) return out;
  int c = 0;
  while (c < screenColumns) {
    std::uint8_t a = attribute(r, c);
    int n = 1;
    while (c + n < screenColumns && attribute(r, c + n) == a) ++n;
    char span[16];
    std::snprintf(span, sizeof span, "%s%02X*%d", out.empty() ? "" : " ", a, n);
    out += span;
    c += n;
  }
  return out;
}

std::uint16_t HeadlessDisplay::characterWord(int r, int column) const {
  if (r < 0 || r >= rows_ || column < 0 || column >= screenColumns) return 0;
  return chars_[r * screenColumns + column];
}

std::uint16_t HeadlessDisplay::attributeWord(int r, int column) const {
  if (r < 0 || r >= rows_ || column < 0 || column >= screenColumns) return 0;
  return attrs_[r * screenColumns + column];
}

const CellView& HeadlessDisplay::cell(int r, int column) const {
  // Static, so the returned reference outlives the call.
  static const CellView none;
  if (r < 0 || r >= rows_ || column < 0 || column >= screenColumns) return none;
  return views_[r][column];
}

bool HeadlessDisplay::contains(const std::string& needle) const {
  for (int r = 0; r < rows_; ++r) {
    // Rows are searched one by one: text that runs on into the next row is not found.
    if (text(r, 0, screenColumns).find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace kiro

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/screen/cell_view.h"
#include "platform/screen/display.h"

// The display of tests: keeps what was last presented (or captured) and
// reports it as UTF-8 rows, attributes, colours and the beeps.
//
//   HeadlessDisplay d;             // sets itself as the display
//   ... run the screen ...
//   EXPECT_EQ(d.row(3), "  1 PCS00001 96/01/15 title");   // trailing blanks cut
//   EXPECT_EQ(d.attrSpans(3), "01*3 05*77");              // attribute runs
namespace kiro {

class HeadlessDisplay : public Display {
 public:
  // Installs itself with setDisplay and puts the previous display back when
  // it goes (pass false to leave the display alone).
  explicit HeadlessDisplay(bool install = true);
  ~HeadlessDisplay() override;

  void present(const TextScreen& screen, const GraphicsPlane& plane) override;
  void beep() override { ++beeps_; }

  // Takes the frame of textScreen() and graphics() now, without counting a
  // present (for checks after a screen function returned).
  void capture();

  // Called after every present with the new frame (to check screens shown
  // at a key wait).
  std::function<void(const HeadlessDisplay&)> onPresent;

  int beepCount() const { return beeps_; }
  int presentCount() const { return presents_; }
  int rows() const { return rows_; }

  // Row text as UTF-8, trailing blanks removed; a double-width character
  // appears once.
  std::string row(int r) const;
  // cells cells from (r, column), as UTF-8, blanks kept.
  std::string text(int r, int column, int cells) const;
  // Every row with a '|' after its last cell, one per line (for failure
  // output).
  std::string dump() const;
  // The attribute low bytes of a row as runs, "E1*80" or "01*3 05*77"
  // (hex byte, '*', cell count).
  std::string attrSpans(int r) const;
  std::uint16_t characterWord(int r, int column) const;
  std::uint16_t attributeWord(int r, int column) const;
  std::uint8_t attribute(int r, int column) const { return attributeWord(r, column) & 0xFF; }
  const CellView& cell(int r, int column) const;
  Rgb foreground(int r, int column) const { return cell(r, column).foreground; }
  Rgb background(int r, int column) const { return cell(r, column).background; }
  // The cursor as last presented.
  const CursorState& cursor() const { return cursor_; }
  // True when any row holds `needle` (UTF-8).
  bool contains(const std::string& needle) const;

 private:
  void take(const TextScreen& screen, const GraphicsPlane& plane);

  Display* previous_ = nullptr;
  bool installed_ = false;
  int beeps_ = 0;
  int presents_ = 0;
  int rows_ = 0;
  std::vector<RowView> views_;
  std::vector<std::uint16_t> chars_;
  std::vector<std::uint16_t> attrs_;
  CursorState cursor_;
};

}  // namespace kiro

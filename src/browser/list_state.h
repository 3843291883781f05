#pragma once

#include <cstdint>

// The list state shared by the title list, the message viewer and the
// commands started from them, and the screen geometry they lay out by.
namespace kiro {

// Positions are 32-bit throughout: a log of more than 65535 titles (or a
// message of more than 65535 display lines) must not wrap a page or cursor
// number.
struct ListState {
  std::uint32_t pageTop = 0;       // first title of the page; a multiple of rowsPerPage
  std::uint32_t pageNumber = 0;    // pageTop / rowsPerPage
  std::uint32_t cursorRow = 0;     // cursor row on the page, 0 = first title row
  std::uint32_t lastPage = 0;      // ceiling(recordCount / rowsPerPage) - 1
  bool scopeActive = false;        // a narrowing is in force
  int fkeyRow = 24;                // screenRows - 1: the function-key label row
  std::uint32_t rowsPerPage = 19;  // fkeyRow - 5: title rows 4 .. 4 + rowsPerPage - 1
};

// The one list state of the program.
ListState& listState();

// Sets fkeyRow = screenRows - 1 and rowsPerPage = fkeyRow - 5 (done once by
// the opening screen).
void setListGeometry(int screenRows);

// The cursor title's index: pageTop + cursorRow.
std::uint32_t cursorTitle();

// Puts the cursor on title `index`: its page and row.
void placeCursor(std::uint32_t index);

// lastPage for `recordCount` titles (0 for an empty list).
void computeLastPage(std::uint32_t recordCount);

}  // namespace kiro

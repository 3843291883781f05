/*
 * Holds the one ListState and does its page arithmetic.
 */
#include "browser/list_state.h"

namespace kiro {

namespace {
ListState state;
}  // namespace

ListState& listState() { return state; }

// Needs more than 6 screen rows, as rowsPerPage is a divisor below; 25 rows give fkeyRow 24 and 19
// titles a page.
void setListGeometry(int screenRows) {
  state.fkeyRow = screenRows - 1;
  state.rowsPerPage = static_cast<std::uint32_t>(state.fkeyRow - 5);
}

std::uint32_t cursorTitle() { return state.pageTop + state.cursorRow; }

// With 19 rows a page, index 45 gives page 2, row 7 and pageTop 38.
void placeCursor(std::uint32_t index) {
  state.pageNumber = index / state.rowsPerPage;
  state.cursorRow = index % state.rowsPerPage;
  state.pageTop = state.pageNumber * state.rowsPerPage;
}

void computeLastPage(std::uint32_t recordCount) {
  // The test for zero keeps the unsigned recordCount - 1 from wrapping. With 19 rows, 38 titles
  // give 1 and 39 give 2.
  state.lastPage = recordCount == 0 ? 0 : (recordCount - 1) / state.rowsPerPage;
}

}  // namespace kiro

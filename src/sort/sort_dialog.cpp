#include "sort/sort_dialog.h"

#include "sort/title_sort.h"

namespace kiro {

// FIXME: the dialog itself lands with the screen and key layers.
SortDialogResult sortDialog(TitleStore&) { return SortDialogResult::Cancelled; }

ChosenItem chooseItem(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t currentRow) {
  ChosenItem c;
  c.row = currentRow;
  return c;
}

bool releaseSortOrder(TitleStore& store) {
  if (!restoreOrder(store, 0)) return false;
  sortOrder() = SortOrderLog;
  return true;
}

}  // namespace kiro

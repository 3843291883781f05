#pragma once

#include <cstdint>

#include "logindex/title_store.h"

namespace kiro {

enum class SortDialogResult : std::uint8_t { Sorted, Cancelled };

// The title list's Sort key: the key and order dialog, the confirmation and
// the sort of the store's recordCount() records. Sorted: the list shows its
// first page with the cursor on the first record. Cancelled (ESC, no window,
// or a failed merge after its notice): the list redraws the page as it was.
SortDialogResult sortDialog(TitleStore& store);
// The same on the program's title store.
SortDialogResult sortDialog();

// What chooseItem ended with.
struct ChosenItem {
  bool accepted = false;     // false: ESC
  std::uint8_t row = 0;      // row of the chosen item
  std::uint16_t key = 0;     // KeyCode that accepted it: RETURN, LEFT or RIGHT
};

// A column of radio items at `column`, rows firstRow .. firstRow+count-1,
// starting on `currentRow`: UP/DOWN move (wrapping), RETURN/LEFT/RIGHT
// accept (the mark redrawn steady), ESC cancels, other keys are ignored.
ChosenItem chooseItem(std::uint8_t column, std::uint8_t firstRow, std::uint8_t count, std::uint8_t currentRow);

}  // namespace kiro

/*
 * Shifts windows upward off the key-label row, reading keyLabelRow() afresh each time.
 */
#include "ui/window_place.h"

#include <algorithm>

#include "ui/key_label_row.h"

namespace kiro {

int lastWindowRow() { return keyLabelRow() - 1; }

int windowRowShift(int top, int bottom) {
  const int over = bottom - lastWindowRow();
  if (over <= 0) return 0;
  // With last row 18, rows 1 to 22 give over 4 but shift -1.
  return -std::min(over, std::max(top, 0));
}

bool windowClearsRows(int top, int bottom, int lastUsedRow) { return top + windowRowShift(top, bottom) > lastUsedRow; }

}  // namespace kiro

#pragma once

#include <cstdint>

namespace kiro {

// The five function-key label sets of the bottom row.
enum class KeyLabelSet : std::uint8_t {
  TitleList = 1,
  TitleListShift = 2,
  Viewer = 3,
  ViewerShift = 4,
  EndOnly = 5,  // nine blank fields and " End  " (settings screens, ID book)
};

// Draws `set` on the function-key row: one text line over the painted
// button boxes on screens of at most 25 rows, ten reverse-video fields on
// taller ones. Cannot fail.
void drawKeyLabels(KeyLabelSet set);

// Blanks the function-key row (80 cells, attribute 0xE1).
void clearKeyLabels();

}  // namespace kiro

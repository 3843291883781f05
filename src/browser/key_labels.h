#pragma once

#include <cstdint>

#include "ui/key_label_row.h"

namespace kiro {

// The five function-key label sets of the bottom row.
enum class KeyLabelSet : std::uint8_t {
  TitleList = 1,
  TitleListShift = 2,
  Viewer = 3,
  ViewerShift = 4,
  EndOnly = 5,  // nine blank fields and " End  " (settings screens, ID book)
};

// The labels of `set`.
const KeyLabels& keyLabels(KeyLabelSet set);

// Draws `set` on the function-key row with the settings' style (the
// widget's drawKeyLabelRow). Cannot fail.
void drawKeyLabels(KeyLabelSet set);

// Blanks the function-key row (80 cells, attribute 0xE1).
void clearKeyLabels();

}  // namespace kiro

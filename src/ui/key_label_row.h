#pragma once

#include "ui/widget_style.h"

// The function-key label row, the bottom row of the screen.
namespace kiro {

// One set of labels for f1 to f10.
struct KeyLabels {
  // Screens of at most 25 rows: one text line at column 4, over the button
  // boxes painted on the graphics plane.
  const char* line;
  // Taller screens: ten 6-cell fields in reverse video.
  const char* fields[10];
};

// The set of the settings screens and the ID book: nine blank fields and
// " End  " for f10.
inline constexpr KeyLabels endOnlyLabels = {
    "                                                                    End ",
    {"      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ", "      ", " End  "},
};

// The row the labels stand on: the screen's last (fkeyRow).
int keyLabelRow();

// Blanks the label row and draws `labels`: the line in textAttr on screens
// of at most 25 rows, else the fields at columns 4, 11, 18, 25, 32, 42, 49,
// 56, 63 and 70 in blue reverse (25h; E5h, white, in monochrome). Cannot
// fail.
void drawKeyLabelRow(const WidgetStyle& style, const KeyLabels& labels);

// Blanks the label row (80 cells, attribute E1h).
void clearKeyLabelRow();

// Paints the ten button boxes of the label row on the graphics plane, as
// the opening screen does: white faces in a black border, black faces in
// monochrome mode (where the labels are white). Cannot fail.
void paintKeyButtons(const WidgetStyle& style);
// Paints the plain strip of the label row over its buttons: the bottom 21
// pixel rows of the plane in colour 3. Cannot fail.
void hideKeyButtons();

}  // namespace kiro

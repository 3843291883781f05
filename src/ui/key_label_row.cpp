#include "ui/key_label_row.h"

#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"

namespace kiro {

namespace {
constexpr int fieldColumns[10] = {4, 11, 18, 25, 32, 42, 49, 56, 63, 70};

// The plane's colours of the label row (program palette): the strip of an
// empty row, the button faces and their borders.
constexpr std::uint8_t stripColour = 3;
constexpr std::uint8_t buttonColour = 8;
constexpr std::uint8_t monochromeButtonColour = 0;
constexpr std::uint8_t buttonBorder = 7;

// The strip: (0, 379) to (639, 399) on 25 rows.
constexpr int stripHeight = 21;
}  // namespace

int keyLabelRow() { return screenRows() - 1; }

void clearKeyLabelRow() { textScreen().clearCells(keyLabelRow(), 0, screenColumns, AttrWhite); }

void drawKeyLabelRow(const WidgetStyle& style, const KeyLabels& labels) {
  TextScreen& s = textScreen();
  const int row = keyLabelRow();
  // The row is blanked first so a shorter set never keeps a letter of the
  // one shown before it.
  clearKeyLabelRow();
  if (row < 25) {
    s.putText(row, 4, style.textAttr, labels.line);
    return;
  }
  const std::uint8_t attr = style.monochrome ? 0xE5 : 0x25;
  for (int i = 0; i < 10; ++i) s.putText(row, fieldColumns[i], attr, labels.fields[i]);
}

void paintKeyButtons(const WidgetStyle& style) {
  graphics().drawButtonRow(0, style.monochrome ? monochromeButtonColour : buttonColour, buttonBorder);
}

void hideKeyButtons() {
  GraphicsPlane& g = graphics();
  const int bottom = g.height() - 1;
  g.fillBox(0, bottom - stripHeight + 1, graphicsWidth - 1, bottom, stripColour, stripColour);
}

}  // namespace kiro

#include "browser/key_labels.h"

#include "browser/browser_common.h"
#include "browser/key_label_texts.h"
#include "browser/list_state.h"
#include "config/settings.h"
#include "platform/screen/text_screen.h"

namespace kiro {

void clearKeyLabels() { textScreen().clearCells(listState().fkeyRow, 0, screenColumns, AttrWhite); }

void drawKeyLabels(KeyLabelSet set) {
  TextScreen& s = textScreen();
  const int row = listState().fkeyRow;
  const int index = static_cast<int>(set) - 1;
  // The row is blanked first so a shorter set never keeps a letter of the
  // one shown before it.
  clearKeyLabels();
  if (row < 25) {
    s.putText(row, 4, textAttr(), key_label_text::labelLines[index]);
    return;
  }
  const std::uint8_t attr = optionOn(option::monochrome) ? 0xE5 : 0x25;
  for (int i = 0; i < 10; ++i)
    s.putText(row, key_label_text::fieldColumns[i], attr, key_label_text::labelFields[index][i]);
}

}  // namespace kiro

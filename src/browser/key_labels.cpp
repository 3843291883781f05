/*
 * Maps a label set to its constant texts, and draws or blanks the function-key row with them.
 */
#include "browser/key_labels.h"

#include "browser/key_label_texts.h"
#include "config/settings.h"

namespace kiro {

const KeyLabels& keyLabels(KeyLabelSet set) {
  switch (set) {
    case KeyLabelSet::TitleList:
      return key_label_text::titleList;
    case KeyLabelSet::TitleListShift:
      return key_label_text::titleListShift;
    case KeyLabelSet::Viewer:
      return key_label_text::viewer;
    case KeyLabelSet::ViewerShift:
      return key_label_text::viewerShift;
    // EndOnly leaves the switch and shares the final return with values outside the enum, so each
    // path yields a label set.
    case KeyLabelSet::EndOnly:
      break;
  }
  return endOnlyLabels;
}

void clearKeyLabels() { clearKeyLabelRow(); }

void drawKeyLabels(KeyLabelSet set) { drawKeyLabelRow(widgetStyle(), keyLabels(set)); }

}  // namespace kiro

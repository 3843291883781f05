#include "ui/help_window.h"

#include <algorithm>

#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"
#include "ui/key_label_row.h"
#include "ui/ui_texts.h"

namespace kiro {

bool showHelpWindow(const WidgetStyle& style, const HelpWindow& help) {
  TextScreen& s = textScreen();
  int top = help.top;
  int bottom = help.bottom;
  // The windows were laid out for 25 rows; on a shorter screen (20 rows)
  // the window moves up until it ends above the function-key row instead of
  // losing its last lines and its bottom frame.
  if (const int over = bottom - (keyLabelRow() - 1); over > 0) {
    top = std::max(top - over, 0);
    bottom -= over;
  }
  WindowSave w = s.openWindow(WindowRect{help.left, static_cast<std::uint8_t>(top), help.right,
                                         static_cast<std::uint8_t>(bottom), style.titleAttr});
  if (!w) return false;
  if (help.captionColumn != 0) s.putText(top, help.captionColumn, style.accentAttr, ui_text::textHelpCaption);
  int row = top + 1;
  for (const char* line : help.lines) s.putText(row++, help.lineColumn, style.textAttr, line);
  if (help.closingLine) s.putText(row, help.lineColumn, style.accentAttr | AttrBlink, help.closingLine);
  readAnswerKey();
  s.closeWindow(w);
  return true;
}

}  // namespace kiro

#include "ui/help_window.h"

#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"
#include "ui/ui_texts.h"
#include "ui/window_place.h"

namespace kiro {

bool showHelpWindow(const WidgetStyle& style, const HelpWindow& help) {
  TextScreen& s = textScreen();
  // The windows were laid out for 25 rows; on a shorter screen (20 rows)
  // the window moves up until it ends above the function-key row instead of
  // losing its last lines and its bottom frame.
  const int shift = windowRowShift(help.top, help.bottom);
  const int top = help.top + shift;
  const int bottom = help.bottom + shift;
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

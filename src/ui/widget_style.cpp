/*
 * Turns the style's beep choice into sound, sparing callers the test.
 */
#include "ui/widget_style.h"

#include "platform/sound/beep.h"

namespace kiro {

void messageBeep(const WidgetStyle& style) {
  if (style.beeps == MessageBeeps::Sound) beep();
}

}  // namespace kiro

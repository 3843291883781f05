/*
 * Forwards to the current display, and does nothing when there is none.
 */
#include "platform/sound/beep.h"

#include "platform/screen/display.h"

namespace kiro {

void beep() {
  if (Display* d = display()) d->beep();
}

}  // namespace kiro

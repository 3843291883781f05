/*
 * Beeps, shows a text in a window, waits for a key and closes the window.
 */
#include "browser/browser_common.h"
#include "browser/list_state.h"
#include "config/settings.h"
#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"

namespace kiro {

void showMessageBox(const char* text) {
  beepUnlessOff();
  TextScreen& s = textScreen();
  WindowSave w = s.openWindow(WindowRect{19, 10, 60, 12, titleAttr()});
  s.putText(11, 21, accentAttr() | AttrBlink, text);
  // The key only ends the wait; its value is dropped.
  readKey();
  s.closeWindow(w);
}

}  // namespace kiro

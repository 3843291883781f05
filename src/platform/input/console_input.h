#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/input/key_source.h"

namespace kiro {

// The MS-DOS console input the line editor reads, rebuilt from key events:
// special keys arrive as FFh and the key's code of the console key
// definitions (f1..f10 62h..6Bh, SHIFT+f1..f10 6Ch..75h, the editing keys
// their scan codes, CLR AEh), control keys as their control character, and
// typed text as Shift JIS bytes converted from the terminal's UTF-8. A
// character with no Shift JIS form is refused with a beep.
class ConsoleInput {
 public:
  // One byte if one is there, else empty after waiting at most one clock
  // step (the screen presented and the clock ticked meanwhile).
  std::optional<std::uint8_t> readNoWait();
  // One byte, waiting as long as it takes.
  std::uint8_t readWaiting();
  // With CTRL held and CTRL+LEFT or CTRL+RIGHT waiting in the key buffer:
  // takes that key and returns KeyLeft or KeyRight.
  std::optional<KeyCode> takeCtrlArrow();

 private:
  std::string pending_;
};

// The console bytes of one key event (empty when the console would give
// none); `refused` is set for text that has no Shift JIS form.
std::string consoleBytes(const KeyEvent& e, bool& refused);

}  // namespace kiro

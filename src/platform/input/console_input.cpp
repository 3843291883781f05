#include "platform/input/console_input.h"

#include "platform/input/keyboard.h"
#include "platform/screen/display.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/sound/beep.h"
#include "platform/sound/clock.h"

namespace kiro {

namespace {

// The code a special key sends through the console while the program's key
// definitions are installed; 0 for keys that send nothing.
std::uint8_t definedKeyCode(KeyCode k) {
  std::uint8_t scan = scanCode(k);
  if (scan >= ScanRollUp && scan <= ScanHelp) return scan;
  if (fKeyNumber(k)) return scan;
  if (int n = fKeyNumberShifted(k)) return static_cast<std::uint8_t>(0x6C + n - 1);
  switch (scan) {
    case ScanClr: return ScanClr;
    // The console does not tell SHIFT with the arrows.
    case ScanShiftUp: return ScanUp;
    case ScanShiftDown: return ScanDown;
    default: return 0;
  }
}

int stepMs() {
  int clock = clockTimeoutMs();
  return clock >= 0 && clock < KeyWaitTickMs ? clock : KeyWaitTickMs;
}

}  // namespace

std::string consoleBytes(const KeyEvent& e, bool& refused) {
  refused = false;
  std::string_view typed = e.typed();
  if (!typed.empty()) {
    // GRPH with a letter types the PC-98's graphic characters, which the
    // host has no keys for.
    if (e.shift & GrphHeld) return {};
    Result<std::string> sjis = utf8ToSjis(typed);
    if (!sjis || sjis->empty()) {
      refused = true;
      return {};
    }
    return *sjis;
  }
  std::uint8_t ch = charCode(e.code);
  if (ch >= 0x01 && ch <= 0x1F) return std::string(1, static_cast<char>(ch));
  if (std::uint8_t code = definedKeyCode(e.code)) return std::string{'\xFF', static_cast<char>(code)};
  return {};
}

std::optional<std::uint8_t> ConsoleInput::readNoWait() {
  while (pending_.empty()) {
    // What the last key changed is shown before the next is waited for.
    presentScreen();
    std::optional<KeyEvent> e = keySource().peek(stepMs());
    if (!e) {
      tickClock();
      return std::nullopt;
    }
    keySource().pop();
    bool refused = false;
    pending_ = consoleBytes(*e, refused);
    if (refused) beep();
  }
  std::uint8_t b = static_cast<std::uint8_t>(pending_[0]);
  pending_.erase(0, 1);
  return b;
}

std::uint8_t ConsoleInput::readWaiting() {
  for (;;)
    if (std::optional<std::uint8_t> b = readNoWait()) return *b;
}

std::optional<KeyCode> ConsoleInput::takeCtrlArrow() {
  if (!pending_.empty()) return std::nullopt;
  std::optional<KeyEvent> e = keySource().peek(0);
  if (!e || !(e->shift & CtrlHeld)) return std::nullopt;
  if (e->code != KeyLeft && e->code != KeyRight) return std::nullopt;
  // Only this key is taken: keys typed after it stay for the editor.
  readKey();
  return e->code;
}

}  // namespace kiro

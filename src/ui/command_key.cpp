#include "ui/command_key.h"

#include "platform/input/keyboard.h"

namespace kiro {

namespace {

// What the SHIFT latch hook draws: the hook is a plain function.
const WidgetStyle* hookStyle = nullptr;
const KeyLabels* normalLabels = nullptr;
const KeyLabels* shiftedLabels = nullptr;

void showLatchedLabels(bool latched) { drawKeyLabelRow(*hookStyle, latched ? *shiftedLabels : *normalLabels); }

KeyCode ctrlAlias(KeyCode code) {
  switch (charCode(code) + 0x40) {
    case 'E':
      return KeyUp;
    case 'X':
      return KeyDown;
    case 'S':
      return KeyLeft;
    case 'D':
      return KeyRight;
    case 'R':
      return KeyRollDown;
    case 'C':
      return KeyRollUp;
    case 'M':
      return KeyReturn;
    default:
      return code;
  }
}

// A key that came with SHIFT held where the source reports it apart from
// the key: the PC-98 gives SHIFT+f1..f10 and SHIFT+HOME codes of their own,
// and the arrows and RETURN are told by the shift byte.
KeyCode withShift(KeyCode code) {
  if (const int n = fKeyNumber(code)) return keyShiftF(n);
  switch (code) {
    case KeyHome:
      return KeyClr;
    case KeyUp:
      return KeyShiftUp;
    case KeyDown:
      return KeyShiftDown;
    case KeyReturn:
      return KeyShiftReturn;
    default:
      return code;
  }
}

// SPACE, ESC and RETURN are told by their character codes, so that the key
// decoder's scan code for them does not matter; '?' is HELP where no text
// is typed.
KeyCode normalised(KeyCode code) {
  if (charCode(code) == ' ' && scanCode(code) != ScanText) return KeySpace;
  if (charCode(code) == 0x1B) return KeyEsc;
  if (charCode(code) == 0x0D && scanCode(code) == ScanReturn) return KeyReturn;
  if (charCode(code) == '?' && scanCode(code) != ScanText) return KeyHelp;
  return code;
}

}  // namespace

CommandKey takeCommandKey(const WidgetStyle& style, const KeyLabels& normal, const KeyLabels& shifted) {
  hookStyle = &style;
  normalLabels = &normal;
  shiftedLabels = &shifted;
  // The hook goes in first: looking at the shift state may already take a
  // TAB that latches SHIFT.
  setShiftLatchHook(showLatchedLabels);
  drawKeyLabelRow(style, (shiftState() & ShiftHeld) || shiftLatched() ? shifted : normal);
  CommandKey k;
  std::optional<KeyEvent> e;
  while (!(e = pollKeyEvent())) {
    if (grphLatched()) {
      setShiftLatchHook(nullptr);
      k.grphList = true;
      return k;
    }
  }
  takePeekedKey();
  setShiftLatchHook(nullptr);
  if (e->shift & GrphHeld) {
    if (char letter = letterForScanCode(scanCode(e->code))) {
      k.grphLetter = letter;
      return k;
    }
  }
  k.code = (e->shift & ShiftHeld) ? withShift(e->code) : e->code;
  if ((e->shift & CtrlHeld) && charCode(e->code) >= 0x01 && charCode(e->code) <= 0x1A) k.code = ctrlAlias(e->code);
  k.code = normalised(k.code);
  return k;
}

}  // namespace kiro

#include "browser/browser_common.h"

#include <string>

#include "base/sjis_text.h"
#include "browser/browser_texts.h"
#include "browser/list_state.h"
#include "config/settings.h"
#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"

namespace kiro {

std::uint8_t textAttr() { return settings().textAttr; }
std::uint8_t accentAttr() { return settings().accentAttr; }
std::uint8_t titleAttr() { return settings().titleAttr; }

void drawPositionNumber(std::uint32_t position) {
  textScreen().putNumberRightAligned(2, 45, 5, textAttr(), formatDecimal(position));
}

void drawPositionFields(std::uint32_t position, std::string_view recordCountText) {
  TextScreen& s = textScreen();
  drawPositionNumber(position);
  s.putText(2, 46, titleAttr(), "/");
  s.putNumberRightAligned(2, 52, 4, textAttr(), recordCountText);
  s.putText(2, 54, titleAttr(), browser_text::textTitles);
}

bool confirmQuit() {
  beepUnlessOff();
  if (optionOn(option::noQuitQuery)) return true;
  TextScreen& s = textScreen();
  WindowSave w = s.openWindow(WindowRect{19, 10, 60, 12, titleAttr()});
  s.putText(11, 21, accentAttr(), browser_text::textQuitQuestion);
  bool yes = askYesNo(11, 56, accentAttr());
  s.closeWindow(w);
  return yes;
}

void showHelpWindow(int top, int bottom, const char* const* lines, int lineCount) {
  TextScreen& s = textScreen();
  // The windows were laid out for 25 rows; on a shorter screen (20 rows)
  // the window moves up until it ends above the function-key row instead of
  // losing its last lines and its bottom frame.
  if (const int over = bottom - (listState().fkeyRow - 1); over > 0) {
    top -= over;
    bottom -= over;
  }
  WindowSave w =
      s.openWindow(WindowRect{18, static_cast<std::uint8_t>(top), 61, static_cast<std::uint8_t>(bottom), titleAttr()});
  if (!w) return;
  s.putText(top, 32, accentAttr(), browser_text::textHelpCaption);
  for (int i = 0; i < lineCount; ++i) s.putText(top + 1 + i, 20, textAttr(), lines[i]);
  readKey();
  s.closeWindow(w);
}

int cellsOfChar(const unsigned char* s) {
  if (!isLeadByte(s[0]) || s[1] == 0) return 1;
  // Shift JIS lead 85h holds JIS rows 9 and 10, lead 86h row 11 below trail 9Fh.
  if (s[0] == 0x85 || (s[0] == 0x86 && s[1] < 0x9F)) return 1;
  return 2;
}

}  // namespace kiro

#include "platform/input/key_source.h"

namespace kiro {

namespace {
KeyLabelSet normalSet = KeyLabelSet::TitleList;
KeyLabelSet shiftedSet = KeyLabelSet::TitleListShift;

void showLatchedLabels(bool latched) { drawKeyLabels(latched ? shiftedSet : normalSet); }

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
}  // namespace

BrowserKey takeBrowserKey(KeyLabelSet normal, KeyLabelSet shifted) {
  normalSet = normal;
  shiftedSet = shifted;
  // The hook goes in first: looking at the shift state may already take a
  // TAB that latches SHIFT.
  setShiftLatchHook(showLatchedLabels);
  drawKeyLabels((shiftState() & ShiftHeld) || shiftLatched() ? shifted : normal);
  KeyEvent e = readKeyEvent();
  flushKeys();
  setShiftLatchHook(nullptr);
  BrowserKey k;
  if (e.shift & GrphHeld) {
    if (char letter = letterForScanCode(scanCode(e.code))) {
      k.grphLetter = letter;
      return k;
    }
  }
  k.code = (e.shift & ShiftHeld) ? withShift(e.code) : e.code;
  if ((e.shift & CtrlHeld) && charCode(e.code) >= 0x01 && charCode(e.code) <= 0x1A) k.code = ctrlAlias(e.code);
  if (charCode(k.code) == '?' && scanCode(k.code) != ScanText) k.code = KeyHelp;
  return k;
}

}  // namespace kiro

#include "platform/input/key_sequences.h"

namespace kiro {

// xterm and VTE send CSI letters with "1;m" modifiers; tmux, screen and the
// Linux console the '~' numbers; rxvt '$' (SHIFT) and '^' (CTRL) suffixes and
// lower-case letters for SHIFT+arrows; kitty and modifyOtherKeys report
// RETURN, ESC, TAB and BS with modifiers as CSI u and CSI 27;m;c~ (handled in
// the decoder). The Linux console and rxvt give SHIFT+f1, f2 the codes of
// F11, F12 and SHIFT+f3..f10 codes of their own.
const SequenceKey csiKeys[] = {
    {'A', 0, KeyUp, 0},
    {'B', 0, KeyDown, 0},
    {'C', 0, KeyRight, 0},
    {'D', 0, KeyLeft, 0},
    {'H', 0, KeyHome, 0},
    {'F', 0, KeyClr, 0},  // End
    {'P', 0, KeyF1, 0},
    {'Q', 0, KeyF2, 0},
    {'R', 0, KeyF3, 0},
    {'S', 0, KeyF4, 0},
    {'Z', 0, KeyTab, ShiftHeld},  // back-tab
    {'a', 0, KeyUp, ShiftHeld},
    {'b', 0, KeyDown, ShiftHeld},
    {'c', 0, KeyRight, ShiftHeld},
    {'d', 0, KeyLeft, ShiftHeld},
    {'~', 1, KeyHome, 0},
    {'~', 2, KeyIns, 0},
    {'~', 3, KeyDel, 0},
    {'~', 4, KeyClr, 0},  // End
    {'~', 5, KeyRollDown, 0},  // Page Up
    {'~', 6, KeyRollUp, 0},    // Page Down
    {'~', 7, KeyHome, 0},
    {'~', 8, KeyClr, 0},
    {'~', 11, KeyF1, 0},
    {'~', 12, KeyF2, 0},
    {'~', 13, KeyF3, 0},
    {'~', 14, KeyF4, 0},
    {'~', 15, KeyF5, 0},
    {'~', 17, KeyF6, 0},
    {'~', 18, KeyF7, 0},
    {'~', 19, KeyF8, 0},
    {'~', 20, KeyF9, 0},
    {'~', 21, KeyF10, 0},
    {'~', 23, KeyHelp, 0},  // F11
    {'~', 24, KeyGrph, 0},  // F12
    {'~', 25, KeyF3, ShiftHeld},
    {'~', 26, KeyF4, ShiftHeld},
    {'~', 28, KeyF5, ShiftHeld},
    {'~', 29, KeyF6, ShiftHeld},
    {'~', 31, KeyF7, ShiftHeld},
    {'~', 32, KeyF8, ShiftHeld},
    {'~', 33, KeyF9, ShiftHeld},
    {'~', 34, KeyF10, ShiftHeld},
    {'$', 2, KeyIns, ShiftHeld},
    {'$', 3, KeyDel, ShiftHeld},
    {'$', 5, KeyRollDown, ShiftHeld},
    {'$', 6, KeyRollUp, ShiftHeld},
    {'$', 7, KeyHome, ShiftHeld},
    {'$', 8, KeyClr, ShiftHeld},
    {'^', 2, KeyIns, CtrlHeld},
    {'^', 3, KeyDel, CtrlHeld},
    {'^', 5, KeyRollDown, CtrlHeld},
    {'^', 6, KeyRollUp, CtrlHeld},
    {'^', 7, KeyHome, CtrlHeld},
    {'^', 8, KeyClr, CtrlHeld},
    {'u', 9, KeyTab, 0},
    {'u', 13, KeyReturn, 0},
    {'u', 27, KeyEsc, 0},
    {'u', 127, KeyBs, 0},
    // Keypad keys of the progressive key reporting (57399 = keypad 0).
    {'u', 57399, keyForChar('0'), 0},
    {'u', 57400, keyForChar('1'), 0},
    {'u', 57401, keyForChar('2'), 0},
    {'u', 57402, keyForChar('3'), 0},
    {'u', 57403, keyForChar('4'), 0},
    {'u', 57404, keyForChar('5'), 0},
    {'u', 57405, keyForChar('6'), 0},
    {'u', 57406, keyForChar('7'), 0},
    {'u', 57407, keyForChar('8'), 0},
    {'u', 57408, keyForChar('9'), 0},
    {'u', 57409, keyForChar('.'), 0},
    {'u', 57410, keyForChar('/'), 0},
    {'u', 57411, keyForChar('*'), 0},
    {'u', 57412, keyForChar('-'), 0},
    {'u', 57413, keyForChar('+'), 0},
    {'u', 57414, KeyReturn, 0},
    {'u', 57415, keyForChar('='), 0},
    {'u', 57416, keyForChar(','), 0},
    {'u', 57417, KeyLeft, 0},
    {'u', 57418, KeyRight, 0},
    {'u', 57419, KeyUp, 0},
    {'u', 57420, KeyDown, 0},
    {'u', 57421, KeyRollDown, 0},
    {'u', 57422, KeyRollUp, 0},
    {'u', 57423, KeyHome, 0},
    {'u', 57424, KeyClr, 0},
    {'u', 57425, KeyIns, 0},
    {'u', 57426, KeyDel, 0},
};
const int csiKeyCount = sizeof(csiKeys) / sizeof(csiKeys[0]);

// Application cursor keys, F1..F4 and the application keypad; rxvt sends
// CTRL+arrows as lower-case SS3 letters.
const SequenceKey ss3Keys[] = {
    {'A', 0, KeyUp, 0},
    {'B', 0, KeyDown, 0},
    {'C', 0, KeyRight, 0},
    {'D', 0, KeyLeft, 0},
    {'H', 0, KeyHome, 0},
    {'F', 0, KeyClr, 0},
    {'P', 0, KeyF1, 0},
    {'Q', 0, KeyF2, 0},
    {'R', 0, KeyF3, 0},
    {'S', 0, KeyF4, 0},
    {'M', 0, KeyReturn, 0},
    {'a', 0, KeyUp, CtrlHeld},
    {'b', 0, KeyDown, CtrlHeld},
    {'c', 0, KeyRight, CtrlHeld},
    {'d', 0, KeyLeft, CtrlHeld},
    {'j', 0, keyForChar('*'), 0},
    {'k', 0, keyForChar('+'), 0},
    {'l', 0, keyForChar(','), 0},
    {'m', 0, keyForChar('-'), 0},
    {'n', 0, keyForChar('.'), 0},
    {'o', 0, keyForChar('/'), 0},
    {'p', 0, keyForChar('0'), 0},
    {'q', 0, keyForChar('1'), 0},
    {'r', 0, keyForChar('2'), 0},
    {'s', 0, keyForChar('3'), 0},
    {'t', 0, keyForChar('4'), 0},
    {'u', 0, keyForChar('5'), 0},
    {'v', 0, keyForChar('6'), 0},
    {'w', 0, keyForChar('7'), 0},
    {'x', 0, keyForChar('8'), 0},
    {'y', 0, keyForChar('9'), 0},
    {'X', 0, keyForChar('='), 0},
};
const int ss3KeyCount = sizeof(ss3Keys) / sizeof(ss3Keys[0]);

KeyCode shiftedKey(KeyCode k) {
  if (int n = fKeyNumber(k)) return keyShiftF(n);
  switch (k) {
    case KeyHome: return KeyClr;
    case KeyUp: return KeyShiftUp;
    case KeyDown: return KeyShiftDown;
    case KeyReturn: return KeyShiftReturn;
    default: return k;
  }
}

KeyCode ctrlKey(KeyCode k) {
  if (int n = fKeyNumber(k)) return keyCtrlF(n);
  return k;
}

}  // namespace kiro

#pragma once

#include <cstdint>

// The key word every screen compares against: the PC-98 keyboard BIOS stores
// a key as its scan code in the high byte and its character code in the low
// byte. Screens decide special keys on the scan code and letters, digits,
// RETURN and ESC on the character code. The terminal's keys are mapped onto
// the same words by the key decoder.
namespace kiro {

using KeyCode = std::uint16_t;

constexpr KeyCode makeKey(std::uint8_t scan, std::uint8_t ch) { return static_cast<KeyCode>(scan << 8 | ch); }
constexpr std::uint8_t scanCode(KeyCode k) { return static_cast<std::uint8_t>(k >> 8); }
constexpr std::uint8_t charCode(KeyCode k) { return static_cast<std::uint8_t>(k & 0xFF); }

// Scan codes of the PC-98 keyboard that the program compares.
constexpr std::uint8_t ScanEsc = 0x00;
constexpr std::uint8_t ScanBs = 0x0E;
constexpr std::uint8_t ScanTab = 0x0F;
constexpr std::uint8_t ScanY = 0x15;
constexpr std::uint8_t ScanReturn = 0x1C;
constexpr std::uint8_t ScanN = 0x2E;
constexpr std::uint8_t ScanSpace = 0x34;
constexpr std::uint8_t ScanRollUp = 0x36;
constexpr std::uint8_t ScanRollDown = 0x37;
constexpr std::uint8_t ScanIns = 0x38;
constexpr std::uint8_t ScanDel = 0x39;
constexpr std::uint8_t ScanUp = 0x3A;
constexpr std::uint8_t ScanLeft = 0x3B;
constexpr std::uint8_t ScanRight = 0x3C;
constexpr std::uint8_t ScanDown = 0x3D;
constexpr std::uint8_t ScanHome = 0x3E;
constexpr std::uint8_t ScanHelp = 0x3F;
constexpr std::uint8_t ScanF1 = 0x62;       // f1..f10 = 62h..6Bh
constexpr std::uint8_t ScanShiftF1 = 0x82;  // SHIFT+f1..f10 = 82h..8Bh
constexpr std::uint8_t ScanCtrlF1 = 0x92;   // CTRL+f1..f10 = 92h..9Bh
constexpr std::uint8_t ScanClr = 0xAE;      // SHIFT+HOME/CLR
// The PC-98 reports SHIFT with the arrow keys and RETURN only in the shift
// byte; a terminal reports the pair as one key, so these get words of their
// own (the key's scan code with bit 7, as the BIOS does for SHIFT+HOME/CLR).
constexpr std::uint8_t ScanShiftReturn = 0x9C;
constexpr std::uint8_t ScanShiftUp = 0xBA;
constexpr std::uint8_t ScanShiftDown = 0xBD;
// Typed text with no PC-98 key of its own (kanji, symbols from the terminal's
// input method); the character code is 0. The text itself travels in the
// KeyEvent. (Half-width katakana are KANA-mode keys: they get their key's
// scan code and their Shift JIS byte as character code.)
constexpr std::uint8_t ScanText = 0xFF;

constexpr KeyCode KeyEsc = 0x001B;
constexpr KeyCode KeyBs = 0x0E08;
constexpr KeyCode KeyTab = 0x0F09;
constexpr KeyCode KeyReturn = 0x1C0D;
constexpr KeyCode KeySpace = 0x3420;
constexpr KeyCode KeyRollUp = 0x3600;
constexpr KeyCode KeyRollDown = 0x3700;
constexpr KeyCode KeyIns = 0x3800;
constexpr KeyCode KeyDel = 0x3900;
constexpr KeyCode KeyUp = 0x3A00;
constexpr KeyCode KeyLeft = 0x3B00;
constexpr KeyCode KeyRight = 0x3C00;
constexpr KeyCode KeyDown = 0x3D00;
constexpr KeyCode KeyHome = 0x3E00;
constexpr KeyCode KeyHelp = 0x3F00;
constexpr KeyCode KeyClr = 0xAE00;
constexpr KeyCode KeyShiftReturn = 0x9C0D;
constexpr KeyCode KeyShiftUp = 0xBA00;
constexpr KeyCode KeyShiftDown = 0xBD00;

// f1..f10 (n = 1..10), SHIFT+f1..f10, CTRL+f1..f10.
// RETURN (and CTRL+M, which arrives with the same character code) and ESC,
// as the dialogs test them.
constexpr bool isReturnKey(KeyCode k) { return charCode(k) == 0x0D; }
constexpr bool isEscKey(KeyCode k) { return charCode(k) == 0x1B && scanCode(k) == ScanEsc; }

constexpr KeyCode keyF(int n) { return makeKey(static_cast<std::uint8_t>(ScanF1 + n - 1), 0); }
constexpr KeyCode keyShiftF(int n) { return makeKey(static_cast<std::uint8_t>(ScanShiftF1 + n - 1), 0); }
constexpr KeyCode keyCtrlF(int n) { return makeKey(static_cast<std::uint8_t>(ScanCtrlF1 + n - 1), 0); }
constexpr KeyCode KeyF1 = keyF(1), KeyF2 = keyF(2), KeyF3 = keyF(3), KeyF4 = keyF(4), KeyF5 = keyF(5);
constexpr KeyCode KeyF6 = keyF(6), KeyF7 = keyF(7), KeyF8 = keyF(8), KeyF9 = keyF(9), KeyF10 = keyF(10);
constexpr KeyCode KeyShiftF1 = keyShiftF(1), KeyShiftF2 = keyShiftF(2), KeyShiftF3 = keyShiftF(3);
constexpr KeyCode KeyShiftF4 = keyShiftF(4), KeyShiftF5 = keyShiftF(5), KeyShiftF6 = keyShiftF(6);
constexpr KeyCode KeyShiftF7 = keyShiftF(7), KeyShiftF8 = keyShiftF(8), KeyShiftF9 = keyShiftF(9);
constexpr KeyCode KeyShiftF10 = keyShiftF(10);

// The function-key number 1..10 of f1..f10 (or of SHIFT+f1..f10 for
// fKeyNumberShifted), else 0.
constexpr int fKeyNumber(KeyCode k) {
  return scanCode(k) >= ScanF1 && scanCode(k) < ScanF1 + 10 ? scanCode(k) - ScanF1 + 1 : 0;
}
constexpr int fKeyNumberShifted(KeyCode k) {
  return scanCode(k) >= ScanShiftF1 && scanCode(k) < ScanShiftF1 + 10 ? scanCode(k) - ScanShiftF1 + 1 : 0;
}

// Bits of the shift state byte, as in the PC-98 BIOS work area (0000:053A).
constexpr std::uint8_t ShiftHeld = 0x01;
constexpr std::uint8_t CapsLocked = 0x02;
constexpr std::uint8_t KanaLocked = 0x04;
constexpr std::uint8_t GrphHeld = 0x08;
constexpr std::uint8_t CtrlHeld = 0x10;

// The scan code of the key that types `ch` on the PC-98 keyboard (letters of
// either case, digits and the printable ASCII symbols, SPACE, the control
// characters of CTRL+letter, and the half-width katakana A1h..DFh of KANA
// mode), or 0xFF when no key types it.
std::uint8_t scanCodeForChar(std::uint8_t ch);

// The upper-case letter 'A'..'Z' whose key has this scan code (the letter
// rows 10h..19h, 1Dh..25h, 29h..2Fh), or 0.
char letterForScanCode(std::uint8_t scan);

}  // namespace kiro

namespace kiro {
namespace key_code_detail {
// Scan codes of the characters 0x20..0x7E on the PC-98 (JIS layout).
inline constexpr std::uint8_t printableScan[95] = {
    0x34, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x27, 0x26, 0x30, 0x0B, 0x31, 0x32,  // sp ! " # $ % & ' ( ) * + , - . /
    0x0A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x27, 0x26, 0x30, 0x0B, 0x31, 0x32,  // 0..9 : ; < = > ?
    0x1A, 0x1D, 0x2D, 0x2B, 0x1F, 0x12, 0x20, 0x21, 0x22, 0x17, 0x23, 0x24, 0x25, 0x2F, 0x2E, 0x18,  // @ A..O
    0x19, 0x10, 0x13, 0x1E, 0x14, 0x16, 0x2C, 0x11, 0x2A, 0x15, 0x29, 0x1B, 0x0D, 0x28, 0x0C, 0x33,  // P..Z [ \ ] ^ _
    0x1A, 0x1D, 0x2D, 0x2B, 0x1F, 0x12, 0x20, 0x21, 0x22, 0x17, 0x23, 0x24, 0x25, 0x2F, 0x2E, 0x18,  // ` a..o
    0x19, 0x10, 0x13, 0x1E, 0x14, 0x16, 0x2C, 0x11, 0x2A, 0x15, 0x29, 0x1B, 0x0D, 0x28, 0x0C,        // p..z { | } ~
};
}  // namespace key_code_detail

// The KeyCode of a typed ASCII character (0x20..0x7E): its key's scan code
// and the character; any other byte gives ScanText with character 0.
constexpr KeyCode keyForChar(std::uint8_t ch) {
  return ch >= 0x20 && ch <= 0x7E ? makeKey(key_code_detail::printableScan[ch - 0x20], ch) : makeKey(ScanText, 0);
}

// HELP: F11, and '?' on screens where no text is being typed.
constexpr bool isHelpKey(KeyCode k) { return k == KeyHelp || k == keyForChar('?'); }

}  // namespace kiro

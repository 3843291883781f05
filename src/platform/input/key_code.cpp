/*
 * Maps characters to PC-98 scan codes through the printable table, and letter keys' scan codes
 * back to capitals.
 */
#include "platform/input/key_code.h"

namespace kiro {

std::uint8_t scanCodeForChar(std::uint8_t ch) {
  // The table starts at 20h: 'C' (43h) reads entry 23h, which is 2Bh, and CTRL+C (03h) reaches the
  // same entry below.
  if (ch >= 0x20 && ch <= 0x7E) return key_code_detail::printableScan[ch - 0x20];
  // CTRL+letter: the letter's key.
  if (ch >= 0x01 && ch <= 0x1A) return key_code_detail::printableScan['A' + ch - 1 - 0x20];
  switch (ch) {
    case 0x1B: return ScanEsc;
    case 0x00: return 0x1A;  // CTRL+@
    case 0x1C: return 0x0D;  // CTRL+backslash
    case 0x1D: return 0x28;  // CTRL+]
    case 0x1E: return 0x0C;  // CTRL+^
    case 0x1F: return 0x33;  // CTRL+_
    default: return 0xFF;
  }
}

char letterForScanCode(std::uint8_t scan) {
  static constexpr char top[] = "QWERTYUIOP";  // 10h..19h
  static constexpr char home[] = "ASDFGHJKL";  // 1Dh..25h
  static constexpr char bottom[] = "ZXCVBNM";  // 29h..2Fh
  // Scan 12h reads top[2], 'E'; codes between the rows give 0.
  if (scan >= 0x10 && scan <= 0x19) return top[scan - 0x10];
  if (scan >= 0x1D && scan <= 0x25) return home[scan - 0x1D];
  if (scan >= 0x29 && scan <= 0x2F) return bottom[scan - 0x29];
  return 0;
}

}  // namespace kiro

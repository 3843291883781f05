/*
 * Holds the two exit-key tables shared by the field editors and turns a key code into its table
 * entry.
 */
#include "platform/input/edit_field.h"

namespace kiro {

ExitKeyTable& exitEnabled() {
  static ExitKeyTable table;
  return table;
}

ExitKeyTable& exitPressed() {
  static ExitKeyTable table;
  return table;
}

std::optional<ExitKey> exitKeyFor(KeyCode k) {
  // The character is tested too, because scan code 00h alone would also match key code 0.
  if (charCode(k) == 0x1B && scanCode(k) == ScanEsc) return ExitKey::Esc;
  // Relies on F1..F10 being consecutive in ExitKey: scan 64h gives n = 3, hence F1 + 2 = F3.
  if (int n = fKeyNumber(k)) return static_cast<ExitKey>(static_cast<int>(ExitKey::F1) + n - 1);
  switch (scanCode(k)) {
    case ScanHelp: return ExitKey::Help;
    case ScanRollUp: return ExitKey::RollUp;
    case ScanRollDown: return ExitKey::RollDown;
    case ScanUp:
    case ScanShiftUp: return ExitKey::Up;
    case ScanDown:
    case ScanShiftDown: return ExitKey::Down;
    case ScanLeft: return ExitKey::Left;
    case ScanRight: return ExitKey::Right;
    default: return std::nullopt;
  }
}

}  // namespace kiro

#pragma once

#include <cstdint>

#include "platform/input/key_code.h"

// The terminal sequences the key decoder knows, kept apart from the code that
// runs them. Modifier bits in these tables are those of the shift byte.
namespace kiro {

// The host's F12 holds GRPH for the next key (the user-command list): it is
// decoded as the PC-98 GRPH key and turned into the GRPH latch by the
// keyboard layer.
constexpr KeyCode KeyGrph = 0x7300;

struct SequenceKey {
  char final;            // final byte of the CSI or SS3 sequence
  int number;            // CSI first parameter (0 = none or 1), for '~' and 'u' forms
  KeyCode key;
  std::uint8_t shift;    // modifiers the sequence itself means (rxvt, Linux console)
};

// CSI sequences: ESC '[' params final. For final '~' and 'u' the number
// selects the key; for the letters it is ignored (1 or absent).
extern const SequenceKey csiKeys[];
extern const int csiKeyCount;

// SS3 sequences: ESC 'O' [modifier] final (application cursor and keypad
// keys, F1..F4).
extern const SequenceKey ss3Keys[];
extern const int ss3KeyCount;

// The key with SHIFT applied the PC-98 way: f1..f10 become SHIFT+f1..f10,
// HOME/CLR becomes CLR, UP, DOWN and RETURN get their SHIFT words; other
// keys are unchanged.
KeyCode shiftedKey(KeyCode k);
// CTRL applied to an f-key: CTRL+f1..f10; other keys are unchanged.
KeyCode ctrlKey(KeyCode k);

}  // namespace kiro

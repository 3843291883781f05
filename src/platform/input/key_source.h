#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/input/key_code.h"

namespace kiro {

// One key as it arrived: its KeyCode, the shift state it came with (ShiftHeld,
// CtrlHeld, GrphHeld) and, for a key that types a character, that character
// as UTF-8 (empty for special keys and control characters).
struct KeyEvent {
  KeyCode code = 0;
  std::uint8_t shift = 0;
  std::array<char, 5> text{};  // NUL-terminated UTF-8, at most 4 bytes

  std::string_view typed() const { return std::string_view(text.data()); }
};

// Where keys come from: the terminal, or a script in tests. The program has
// one thread, so a source is only ever used from the key-wait loops.
class KeySource {
 public:
  virtual ~KeySource() = default;

  // The oldest pending key, left pending. Waits up to timeoutMs for one
  // (0 = only look, negative = as long as it takes); empty when none came.
  virtual std::optional<KeyEvent> peek(int timeoutMs) = 0;

  // Removes the oldest pending key; nothing when none is pending.
  virtual void pop() = 0;

  // Drops every key typed ahead. A sequence or UTF-8 character still
  // arriving is kept whole, never split.
  virtual void flush() = 0;

  // Modifiers held while no key is pending, where the host can tell (the
  // terminal cannot: 0). Bits as in the shift byte.
  virtual std::uint8_t heldModifiers() = 0;
};

}  // namespace kiro

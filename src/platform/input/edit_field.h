#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "platform/input/key_code.h"

// What the two field editors share: the field on the screen and the tables
// of keys that may end an input.
namespace kiro {

// The field on the text screen. editLine: `column` is the first cell;
// editNumber: `column` is the last (rightmost) cell. `width` cells = the most
// bytes of text (editLine) or characters typed (editNumber).
struct EditField {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  std::uint8_t attr = 0;
  std::uint16_t width = 0;
  std::uint8_t type = 0;  // editNumber only, see NumberType
  // editLine only: the most bytes of text when that is more than `width`;
  // the text then scrolls inside the field's cells to keep the cursor in
  // view. 0 (or anything up to `width`): the text fits the field.
  std::uint16_t capacity = 0;
};

// The keys that can end an input, in the order of the exit-key tables.
// Return is used by editNumber only.
enum class ExitKey : std::uint8_t {
  Esc, Help, RollUp, RollDown, Up, Down, Left, Right,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  Return,
};
constexpr std::size_t ExitKeyCount = 19;

// One byte per key, 0 or 1, in ExitKey order.
struct ExitKeyTable {
  std::array<std::uint8_t, ExitKeyCount> keys{};

  std::uint8_t& operator[](ExitKey k) { return keys[static_cast<std::size_t>(k)]; }
  std::uint8_t operator[](ExitKey k) const { return keys[static_cast<std::size_t>(k)]; }
  void clear() { keys.fill(0); }
  // Exactly these keys set, every other clear.
  void setOnly(std::initializer_list<ExitKey> ks) {
    clear();
    for (ExitKey k : ks) (*this)[k] = 1;
  }
  // The first key set, if any.
  std::optional<ExitKey> first() const {
    for (std::size_t i = 0; i < ExitKeyCount; ++i)
      if (keys[i]) return static_cast<ExitKey>(i);
    return std::nullopt;
  }
};

// Set by the caller before an edit, never changed by the editors (the ESC
// entry is "escape allowed"). Callers set the keys they want and reset them
// afterwards.
ExitKeyTable& exitEnabled();
// Cleared by each editor on entry; the key that ended the input gets 1.
// Valid from the return of one call until the next call of either editor.
ExitKeyTable& exitPressed();

// The exit key of a KeyCode (ESC, HELP, the ROLL and arrow keys, f1..f10),
// if it is one.
std::optional<ExitKey> exitKeyFor(KeyCode k);

// How an edit ended.
enum class EditResult : std::uint8_t {
  Accepted,  // RETURN
  Left,      // an enabled exit key; see exitPressed()
};

}  // namespace kiro

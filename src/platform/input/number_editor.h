#pragma once

#include <cstdint>

#include "platform/input/edit_field.h"

namespace kiro {

// What editNumber stores, by EditField::type.
enum NumberType : std::uint8_t {
  Number8 = 1,          // 0..255
  Number16 = 2,         // 0..65535
  Number16Wide = 3,     // 0..65535, stored in 32 bits (a negated value too)
  Number32 = 4,         // 0..4294967295
  Number32Decimal = 5,  // 0..4294967295 plus hundredths; '.' allowed
};

// The value edited. For types 1 to 4 only `value` is used (already cut to
// the type's width); type 5 also fills `hundredths` (0..99).
struct NumberValue {
  std::uint32_t value = 0;
  std::uint8_t hundredths = 0;
};

// The right-aligned numeric field ending at (field.row, field.column): the
// value shown there (drawn by the caller) is read back from the screen; the
// first digit, '-' or '.' typed replaces it. Keys come through waitKey
// (CTRL aliases apply). A digit that would take the value past its type's
// limit (see NumberType) is taken back with a beep. With '-' typed first the
// value is stored negated (two's complement, then cut to the type). Stores
// into `out` on RETURN (Accepted) and on every enabled exit key but ESC
// (Left); ESC, when enabled, returns Left and leaves `out` alone.
// exitPressed() gets the key, RETURN included. The cursor is off on return.
EditResult editNumber(const EditField& field, NumberValue& out);

}  // namespace kiro

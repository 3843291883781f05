#pragma once

#include <cstdint>

#include "platform/input/edit_field.h"

namespace kiro {

// Where the cursor starts: at the start of an empty field, or after the
// text the buffer already holds.
enum class CursorStart : std::uint8_t { Empty, AtEnd };

// Insert (true) or overwrite (false): one setting for every editLine call,
// on at start, toggled by INS and CTRL+V and kept between calls.
bool& insertMode();

// The one-line text editor. Edits the NUL-terminated Shift JIS text in
// `buffer` (room for field.width + 1 bytes, or field.capacity + 1 when the
// field scrolls) in place, inside the field's cells (the caller has drawn
// the initial text; a scrolling field draws its own). Typed text arrives as UTF-8
// and is converted to Shift JIS; a character without a Shift JIS form, a
// character that does not fit, and a move past either end beep (always) and
// change nothing. Returns Accepted for RETURN, Left for an enabled exit key
// (exitPressed() tells which); the buffer keeps its edits either way.
// inputMode >= 1 switches the input method on (mode inputMode - 1) for the
// edit. The cursor is off on return.
EditResult editLine(const EditField& field, char* buffer, int inputMode, CursorStart start);

}  // namespace kiro

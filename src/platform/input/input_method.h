#pragma once

#include <cstdint>

// Input-method control. The host's input method belongs to the terminal, so
// these keep the program's interface and do nothing.
namespace kiro {

// The driver recognised at start-up: always 00h (none) on the host.
std::uint8_t inputMethodType();
// Looks for a resident input method; on the host there is none to find.
void detectInputMethod();
// Switches the input method on in `mode` (0-based); nothing on the host.
void inputMethodOn(int mode);
// Switches it off; nothing on the host.
void inputMethodOff();

}  // namespace kiro

#pragma once

// The program's one sound. Callers decide about the beepOff option; beep()
// always sounds.
namespace kiro {

// BEL through the display, at once.
void beep();

}  // namespace kiro

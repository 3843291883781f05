#pragma once

#include "base/result.h"

// Start-up checks, the take-over of the terminal, and the one shutdown that
// gives everything back in reverse order.
namespace kiro {

// Checks that standard input and output are a terminal of at least 80 x 20
// and that a command interpreter (COMSPEC, SHELL, /bin/sh) is executable;
// sets comspecPath, envLogDir, programDir (made if missing), tempDir, the
// work directory and startDir; then takes over the terminal (raw mode,
// alternate screen, cursor off, signal handlers) and clears the screen.
// Fails after writing its message to standard error; nothing is taken over
// then.
Status startUp();

// Gives back what startUp took, in reverse order: the terminal's modes and
// screen, the work directory, and the current directory (startDir). Safe to
// call more than once; only the first call does anything.
void shutdown();

// Whether startUp took the terminal over (and shutdown has not yet run).
bool terminalTakenOver();

}  // namespace kiro

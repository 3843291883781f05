#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

// The program's main sequence: start-up, the command line, KIRO.CFG and
// KIRO.ID, the opening screen, then the loop over logs (choose, open, scan,
// title list, rewrite answer, resume record, switch or quit).
namespace kiro {

// The exit code of a normal end after the user left a log whose deleted or
// cut messages are still in it: its rewrite was refused or failed (or the
// log is read-only), and the user chose to leave it as it was.
inline constexpr int exitLogNotRewritten = 2;

// Runs the whole program; returns the exit code of a normal end (0, or
// exitLogNotRewritten) or of a start-up check failure (1); fatal ends exit
// from inside.
int runSession(int argc, char** argv);

// The notice (Shift JIS) for a log at `path` that could not be opened with
// `e`: not found, not a regular file, no permission to read it, or any
// other reason.
std::string_view logOpenNotice(const std::string& path, const Error& e);

// The sequence after start-up (KIRO.CFG on): for the headless tests, which
// set the paths, the display and the key source themselves. Ends the
// process: exit code 0 (or exitLogNotRewritten) on a normal end, 1 on a
// fatal one.
[[noreturn]] void runSessionBody();

}  // namespace kiro

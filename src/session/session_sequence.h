#pragma once

// The program's main sequence: start-up, the command line, KIRO.CFG and
// KIRO.ID, the opening screen, then the loop over logs (choose, open, scan,
// title list, rewrite answer, resume record, switch or quit).
namespace kiro {

// Runs the whole program; returns the exit code of a normal end (0) or of
// a start-up check failure (1); fatal ends exit from inside.
int runSession(int argc, char** argv);

// The sequence after start-up (KIRO.CFG on): for the headless tests, which
// set the paths, the display and the key source themselves. Ends the
// process: exit code 0 on a normal end, 1 on a fatal one.
[[noreturn]] void runSessionBody();

}  // namespace kiro

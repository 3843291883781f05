#pragma once

#include <unistd.h>

// The commands that work on a log from the shell, without the screen:
// --list, --grep, --cat and --export. Each only reads the log, writes its
// messages on standard error and ends with an exit code.
namespace kiro {

// True when one of the shell commands' words (in either case) stands
// before any "--".
bool isShellMode(int argc, char** argv);

// Runs the shell command the command line names, writing to outFd and its
// messages to errFd; on a usage error writes the usage lines to errFd.
// Returns the exit code for main: that of the command, and for a usage
// error 2 for --grep (as grep) and 1 for the others.
int runShellMode(int argc, char** argv, int outFd = STDOUT_FILENO, int errFd = STDERR_FILENO);

}  // namespace kiro

#pragma once

#include <string>

#include "base/result.h"

// Child programs through the command interpreter (comspecPath). The screen
// layer sits above this one, so it registers the steps that give the
// terminal to a child and take it back (normal screen, cooked mode, cursor
// on; then raw mode, alternate screen and a redraw).
namespace kiro {

using ChildHook = void (*)();

// Sets the hooks run before and after every child started with
// ChildTerminal::HandOver (nullptr = nothing).
void setChildProgramHooks(ChildHook before, ChildHook after);

enum class ChildTerminal : bool { HandOver, Keep };
enum class ChildStderr : bool { Inherit, DevNull };

// Runs `comspecPath -c command` and waits for it; the parent ignores SIGINT
// and SIGQUIT meanwhile. The child's exit status is returned but the
// program's callers do not examine it. Fails only when the child cannot be
// started (fork or exec).
Result<int> runShellCommand(const std::string& command, ChildTerminal terminal = ChildTerminal::HandOver,
                            ChildStderr err = ChildStderr::Inherit);

// Runs `comspecPath` alone: an interactive shell the user leaves with exit.
Result<int> runShell();

// `text` quoted for a POSIX shell as one word ('...' with embedded quotes
// escaped), so a path with blanks or shell characters stays one argument.
std::string shellQuote(const std::string& text);

}  // namespace kiro

#pragma once

#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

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
// and SIGQUIT meanwhile (CTRL+C belongs to the child). Returns the child's
// exit status (128 + the signal for a child ended by one). Fails only when
// the child cannot be started: fork fails, or the interpreter cannot be
// executed (NotFound, AccessDenied, ... from exec's errno).
Result<int> runShellCommand(const std::string& command, ChildTerminal terminal = ChildTerminal::HandOver,
                            ChildStderr err = ChildStderr::Inherit);

// Runs `comspecPath` alone: an interactive shell the user leaves with exit.
Result<int> runShell(ChildTerminal terminal = ChildTerminal::HandOver);

// Runs `program` (a path, or a name looked up on PATH) with `args`, without
// a shell, in the working directory `dir` ("" = the current one), with its
// standard input, output and error on /dev/null (the program's own
// descriptors are untouched) and without handing the terminal over; waits
// for it, while CTRL+C and CTRL+\ on the terminal signal it (the program
// ignores both meanwhile). The exit status as runShellCommand; fails when it
// cannot be started (fork, chdir to `dir`, or exec).
Result<int> runProgramQuietly(const std::string& program, const std::vector<std::string>& args,
                              const std::string& dir);

// Runs `comspecPath -c command` with `input` on its standard input and its
// standard output and error on /dev/null, in a process group of its own and
// without handing the terminal over (nothing it does reaches the screen).
// SIGPIPE is ignored while the input is written. Fails WriteFault when the
// child stops reading before the end of the input (it ended early),
// NotReady when for `stallMs` it neither takes input nor ends (its process
// group is killed), or as pipe and fork fail. Otherwise the child's exit
// status (128 + the signal for a child ended by one).
Result<int> pipeToShellCommand(const std::string& command, std::string_view input, int stallMs);

// Writes all of `bytes` to the non-blocking `fd`, waiting at most `stallMs`
// each time it takes nothing. Fails NotReady when that time runs out,
// WriteFault when the reader has gone (EPIPE: SIGPIPE must be ignored
// meanwhile, see SigpipeIgnored), or as write fails.
Status writeWithinStall(int fd, std::string_view bytes, int stallMs);

// Where the shell would find the program `name`: a name holding a '/' when
// it is an executable file, else the first executable file of that name in
// a PATH directory; "" when there is none.
std::string findOnPath(std::string_view name);

// Ignores SIGPIPE while it lives, so that a write to a pipe or FIFO whose
// reader went away fails with EPIPE instead of ending the program.
class SigpipeIgnored {
 public:
  SigpipeIgnored();
  ~SigpipeIgnored();
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction old_ {};
};

// `text` quoted for a POSIX shell as one word ('...' with embedded quotes
// escaped), so a path with blanks or shell characters stays one argument.
std::string shellQuote(const std::string& text);

}  // namespace kiro

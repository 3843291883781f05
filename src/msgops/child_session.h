#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

// The terminal handed to a child program and taken back, around the shell
// command, the user commands and the editor.
namespace kiro {

// For its lifetime the terminal belongs to child programs: the normal
// screen, the modes it had before the program took it (cooked, echo, the
// key-reporting modes off), the cursor on, and CTRL+C going to the child
// (it cannot end the program meanwhile). At its end the terminal is taken
// back: raw mode, the alternate screen, its size read again and the whole
// screen redrawn at the next present. Nothing happens while no terminal is
// open (tests).
class ChildSession {
 public:
  ChildSession();
  ~ChildSession();
  ChildSession(const ChildSession&) = delete;
  ChildSession& operator=(const ChildSession&) = delete;

  // Runs `line` through the interpreter; fails as runShellCommand (the
  // interpreter could not be started). The exit status is the caller's.
  Result<int> run(const std::string& line);
  // The interactive interpreter, which the user leaves with exit.
  Result<int> runInteractive();
  // After a command: CR LF, a beep (unless beepOff) and
  // "任意のキーを押して下さい" on the console, then one key read raw, with
  // the keys typed while the child ran dropped before it and those after it
  // dropped too.
  void waitForAnyKey();
};

// What came of a command run in a ChildSession.
enum class CommandRun : std::uint8_t {
  Ran,         // the interpreter ran it (whatever the command did)
  NotStarted,  // the interpreter could not be started: "MS-DOS コマンドの実行に失敗しました"
  Dropped,     // nothing was run (a user command that cannot be expanded, or its work files made)
};

// Runs `line` with the pause after it: the Exec key's line and the user
// commands. An empty line starts the interactive interpreter instead, with
// no pause (the user leaves it with exit).
CommandRun runCommandLine(const std::string& line);

}  // namespace kiro

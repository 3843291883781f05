#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "msgops/child_session.h"

// The 26 user commands (GRPH and a letter): an entry of KIRO.CFG expanded
// (command_macros.h) and run with the terminal handed over.
namespace kiro {

// Where the $C and $M work files get their text from.
class CommandMessages {
 public:
  virtual ~CommandMessages() = default;
  // Writes the context message (the record under the list cursor, or the
  // message shown in the viewer) to `fd` as the log holds it.
  virtual Status writeContextMessage(int fd) = 0;
  // Writes every marked message to `fd`, in the order of the title list;
  // the marks are left as they are. Nothing marked writes nothing.
  virtual Status writeMarkedMessages(int fd) = 0;
};

struct UserCommandContext {
  std::string logPath;               // $F: the full path of the open log
  std::uint32_t lineNumber = 0;      // $L: the context record's line number
  CommandMessages* messages = nullptr;
};

// The work files of the user commands, in the private work directory: the
// one for $C (or for $M alone), and the second one for $M beside $C.
inline constexpr char userCommandWorkFile[] = "KIRO.TMP";
inline constexpr char userCommandSecondWorkFile[] = "KIRO2.TMP";

// Expands `entry` (a Shift JIS field of userCommands, up to its NUL) and
// runs it: the work files it names are made exclusively in the private
// work directory (mode 0600, never through a link) and filled, the line
// runs through the interpreter with the terminal handed over and the pause
// after it, and the work files are removed afterwards. Dropped, with
// nothing run and nothing left behind, for an empty entry, an unknown '$'
// sequence, no private work directory, or a work file that cannot be made
// or written; NotStarted when the interpreter could not be started.
CommandRun runUserCommand(std::string_view entry, const UserCommandContext& context);

}  // namespace kiro

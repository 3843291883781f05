#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// The '$' sequences of the user commands, read case-insensitively:
//   $F  the full path of the open log
//   $L  the context message's line number in the log, in decimal
//   $T  the temporary directory, without its trailing '/' (the root keeps it)
//   $C  the path of the work file holding the context message
//   $M  the path of the work file holding the marked messages
//   $$  one '$'
// The rest of the entry is the user's own shell text: converted from Shift
// JIS to UTF-8 and otherwise kept as typed (never upper-cased: host names
// are case-sensitive). Every value is quoted for where it stands (see
// ShellLine), so no path can end a quote or start a command.
namespace kiro {

// The work files an entry needs.
struct MacroUse {
  bool message = false;  // $C
  bool marked = false;   // $M
};

// What the sequences stand for.
struct MacroValues {
  std::string_view logPath;
  std::uint32_t lineNumber = 0;
  std::string_view tempDir;
  std::string_view messageFile;  // $C
  std::string_view markedFile;   // $M
};

// Which work files the entry (Shift JIS, up to its NUL) uses. Fails
// BadInput when a '$' is followed by anything else, or ends the entry: the
// command is then dropped.
Result<MacroUse> macrosUsed(std::string_view entry);

// The entry expanded into a UTF-8 command line for the shell. Fails as
// macrosUsed.
Result<std::string> expandCommandMacros(std::string_view entry, const MacroValues& values);

// A Shift JIS field up to its first NUL.
std::string_view fieldText(std::string_view field);

}  // namespace kiro

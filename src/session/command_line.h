#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// The command line: '-' options (either case), -h -? --help, --version, and
// an optional log file name (its case kept).
namespace kiro {

enum class CommandLineAction : std::uint8_t {
  Run,      // go on with the session
  Usage,    // -h, -?, --help or a usage error: banner + usage text, exit 1
  Version,  // --version: the version line, exit 0
};

// Clears optionFlags, sets titleColumn to FFh, then reads argv[1..]: each
// word beginning with '-' is one option (its letter and, for t, its digit;
// a letter behind that starts a file name, as "-nr" is n and the file "r");
// any other word is the log file name and sets fileGiven; a second file name
// is a usage error. Fills settings().session and logSession().logPath.
CommandLineAction parseCommandLine(int argc, char** argv);

// The usage lines, each ended by CR LF, and one more LF (Shift JIS).
std::string_view usageText();

// "kiro version 0.5\n"
std::string_view versionText();

}  // namespace kiro

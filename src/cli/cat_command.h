#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

// `kiro --cat [--utf8] N LOG`: the text of message N (the N-th line of
// `kiro --list`) as the viewer shows it, one line per display line.
namespace kiro {

struct CatOptions {
  std::uint32_t number = 0;  // 1-based
  bool utf8 = false;
  std::string logPath;
};

// The options of a cat-mode command line: N is the word after --cat;
// BadInput on a usage error (N not a number from 1 up, no log, two logs,
// an unknown option).
Result<CatOptions> parseCatArgs(int argc, char** argv);

// Writes the message's title row and display lines (Shift JIS with CR LF,
// or with --utf8 UTF-8 through the screen's character table with LF; onto a
// terminal UTF-8 with control bytes shown as '?'). Returns 0, or 1 after a
// message on errFd when the log cannot be read, has no message N, or the
// output cannot be written.
int runCat(const CatOptions& opts, int outFd, int errFd);

// Reads a message number as the shell gives it: decimal digits only, from
// 1 to 4294967295.
bool parseMessageNumber(std::string_view word, std::uint32_t& number);

}  // namespace kiro

#pragma once

#include <string>

#include "base/result.h"
#include "msgops/list_command.h"

// `kiro --grep [--tag] [-t1|-t2|-t3] [--utf8] KEY LOG`: the title lines, as
// `kiro --list` writes them, of every message the title list's Grep finds
// for KEY, in log order.
namespace kiro {

struct GrepOptions {
  ListOptions listing;  // the form of the lines, and the log
  std::string key;      // as given: the locale's UTF-8
};

// The options of a grep-mode command line (the mode word may stand
// anywhere before "--"; KEY comes before LOG); BadInput on a usage error.
Result<GrepOptions> parseGrepArgs(int argc, char** argv);

// Searches every message of the log for the key, folded as Grep folds it
// (spaces and line breaks dropped, width, kana and letter case ignored),
// and writes the line of each message that holds it. Returns grep's exit
// codes: 0 with a line written, 1 with none, 2 after a message on errFd
// when the key has no Shift JIS form or folds to nothing, the log cannot
// be read, or the output cannot be written.
int runGrep(const GrepOptions& opts, int outFd, int errFd);

}  // namespace kiro

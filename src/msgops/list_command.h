#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "msgops/title_output.h"

// `kiro --list [--tag] [-t1|-t2|-t3] LOG`: the title output of a whole log
// written to standard output without opening the screen, so that users can
// script the program and the index can be checked against any log.
namespace kiro {

struct ListOptions {
  TitleOutputForm form = TitleOutputForm::Title;
  std::uint8_t titleColumn = 0;  // 0 board name, 1 ID, 2 date
  std::string logPath;
};

// True when the command line asks for list mode: an argument "--list" (in
// either case) before any "--".
bool isListMode(int argc, char** argv);

// The options of a list-mode command line; BadInput on a usage error (an
// unknown option, no log, or more than one).
Result<ListOptions> parseListArgs(int argc, char** argv);

// Scans opts.logPath read-only and writes the Title (or Tag) output line of
// every record, in log order, to outFd. Returns the exit code: 0, or 1
// after a message on errFd when the log cannot be read, is a directory, is
// 4 GiB or more, holds no header, or the output cannot be written.
int runList(const ListOptions& opts, int outFd, int errFd);

// The whole of list mode on standard output and standard error, the usage
// line included; returns the exit code for main.
int runListMode(int argc, char** argv);

// Appends UTF-8 text for a terminal, with '?' for every byte it would act
// on rather than show (C0, DEL, C1, and what is not well-formed UTF-8).
// Also used by the fatal end for the file names it shows.
void appendForTerminal(std::string& out, std::string_view utf8);

}  // namespace kiro

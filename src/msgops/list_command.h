#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "logindex/title_record.h"
#include "msgops/shell_output.h"
#include "msgops/shell_text.h"
#include "msgops/title_output.h"

// `kiro --list [--tag] [-t1|-t2|-t3] [--utf8] LOG`: the title output of a
// whole log written to standard output without opening the screen, so that
// users can script the program and the index can be checked against any log.
namespace kiro {

struct ListOptions {
  TitleOutputForm form = TitleOutputForm::Title;
  std::uint8_t titleColumn = 0;  // 0 board name, 1 ID, 2 date
  std::string logPath;
  bool utf8 = false;  // --utf8: UTF-8 through the screen's character table
};

// Takes one option word that shapes the title lines (--tag, -t1, -t2, -t3,
// --utf8, in either case) into `opts`; false when `word` is none of them.
bool takeListingOption(std::string_view word, ListOptions& opts);

// The options of a list-mode command line; BadInput on a usage error (an
// unknown option, no log, or more than one).
Result<ListOptions> parseListArgs(int argc, char** argv);

// The lines of the listing, one a record, as `kiro --list` writes them: into
// a pipe or a file without --utf8 exactly the bytes of the Title or Tag
// output; with --utf8 in UTF-8 through the screen's character table with LF
// line ends; onto a terminal in UTF-8 with nothing in them that the terminal
// would act on.
class TitleListWriter {
 public:
  // `logPath` is the log as the user named it; the Tag prefix names it by
  // its full path, as the title list's Tag output does.
  TitleListWriter(ShellOutput& out, const ListOptions& opts);
  Status add(const TitleRecord& r);

 private:
  ShellOutput& out_;
  const ListOptions& opts_;
  std::string tagPath_;
  std::string line_;
};

// Scans opts.logPath read-only and writes the line of every record, in log
// order, to outFd. Returns the exit code: 0, or 1 after a message on errFd
// when the log cannot be read, is a directory, is 4 GiB or more, holds no
// header, or the output cannot be written.
int runList(const ListOptions& opts, int outFd, int errFd);

}  // namespace kiro

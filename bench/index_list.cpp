// The title list's Title output after opening a log the way the program
// does, for the benchmark table beside `kiro --list`:
//
//   index_list LOG
//
// The log is scanned into the title store (the index the title list, the
// viewer and every command work on), and the Title output is written from
// the store to standard output: the bytes `kiro --list LOG` writes. The
// command line writes its list while the scan goes on and never holds the
// index, so its time and memory no longer say what opening a log costs;
// this does. Exits 0, or 2 when the log cannot be read or written out.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "msgops/title_output.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: index_list LOG\n", stderr);
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  kiro::LogReader reader;
  kiro::TitleStore store;
  if (fd < 0 || !reader.openReadBuffer(fd) || !kiro::scanLog(reader, store)) {
    std::fputs("index_list: the log cannot be scanned\n", stderr);
    return 2;
  }
  const kiro::Status written =
      kiro::writeTitleOutput(STDOUT_FILENO, store, store.recordCount(), kiro::TitleOutputForm::Title, 0, {});
  if (!written) {
    std::fputs("index_list: the list cannot be written\n", stderr);
    return 2;
  }
  return 0;
}

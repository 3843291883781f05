#include "cli/grep_command.h"

#include <atomic>
#include <string_view>
#include <vector>

#include "msgops/shell_words.h"
#include "msgops/shell_log.h"
#include "platform/screen/sjis_unicode.h"
#include "search/log_message_lines.h"
#include "search/message_search.h"
#include "sort/worker_team.h"

namespace kiro {

namespace {

// Records are handed to the workers in runs of this many; a worker is
// worth its start-up only with a few runs to do.
constexpr std::uint32_t recordsPerRun = 1024;
constexpr std::size_t recordsPerWorker = 4 * recordsPerRun;

// Which records hold the key. Every record is searched on its own, as the
// title list's Grep and its step key search them one after the other (the
// same search of the same lines), so the hits are the same wherever a
// record falls; the search is shared among the processors, each with its
// own reader on the log and its own search buffer.
struct RecordSearch {
  const TitleStore& store;
  int logFd;
  const std::string& key;
  std::vector<std::uint8_t>& holds;
  std::atomic<std::uint32_t> nextRun{0};
  std::atomic<bool> failed{false};

  void operator()(unsigned) {
    LogReader reader;
    if (!reader.openReadBuffer(logFd)) {
      failed = true;
      return;
    }
    LogMessageLines lines(reader);
    MessageSearch search(key);
    const std::uint32_t count = store.recordCount();
    for (;;) {
      const std::uint32_t from = nextRun.fetch_add(recordsPerRun);
      if (from >= count) break;
      const std::uint32_t to = count - from < recordsPerRun ? count : from + recordsPerRun;
      for (std::uint32_t i = from; i < to; ++i) holds[i] = search.contains(lines, store.recordAt(i)) ? 1 : 0;
    }
  }
};

}  // namespace

Result<GrepOptions> parseGrepArgs(int argc, char** argv) {
  GrepOptions opts;
  std::string words[2];
  int given = 0;
  bool haveMode = false;
  ShellWords w(argc, argv);
  while (w.next()) {
    if (w.isOption()) {
      if (w.is("--grep") && !haveMode) haveMode = true;
      else if (!takeListingOption(w.word(), opts.listing)) return failWith(ErrorCode::BadInput);
      continue;
    }
    if (given == 2) return failWith(ErrorCode::BadInput);
    words[given++] = w.word();
  }
  if (!haveMode || given != 2 || words[1].empty()) return failWith(ErrorCode::BadInput);
  opts.key = words[0];
  opts.listing.logPath = words[1];
  return opts;
}

int runGrep(const GrepOptions& opts, int outFd, int errFd) {
  // The key is typed in the locale's characters; the log's are Shift JIS.
  Result<std::string> key = utf8ToSjis(opts.key);
  if (!key) {
    writeShellError(errFd, "", "the key holds a character that Shift JIS has no code for, or is not UTF-8");
    return 2;
  }
  if (MessageSearch(*key).empty()) {
    writeShellError(errFd, "", "the key holds nothing to search for (only spaces)");
    return 2;
  }
  ShellLog log;
  if (!log.open(opts.listing.logPath, errFd)) return 2;

  const TitleStore& store = log.store();
  std::vector<std::uint8_t> holds(store.recordCount(), 0);
  RecordSearch job{store, log.fd(), *key, holds};
  runWorkers(workersFor(store.recordCount(), recordsPerWorker), job);
  if (job.failed) {
    writeShellError(errFd, opts.listing.logPath, "out of memory for the search");
    return 2;
  }

  ShellOutput out(outFd, opts.listing.utf8 ? ShellEncoding::Utf8 : ShellEncoding::ShiftJis);
  TitleListWriter writer(out, opts.listing);
  bool found = false;
  Status written = ok();
  for (std::uint32_t i = 0; i < store.recordCount() && written; ++i) {
    if (!holds[i]) continue;
    found = true;
    written = writer.add(store.recordAt(i));
  }
  if (written) written = out.flush();
  if (!written) {
    writeShellError(errFd, "", std::string("cannot write the titles: ") + std::string(errorReason(written.error())));
    return 2;
  }
  return found ? 0 : 1;
}

}  // namespace kiro

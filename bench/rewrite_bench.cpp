// The log rewrite with one message deleted, against a copy of the same log
// that is also made durable:
//
//   rewrite_bench LOG [RUNS]
//
// The rewrite writes KIRO.TMP, flushes it and its directory and renames it
// over the log, so the reference is `cp LOG COPY` followed by an fsync of
// COPY; a plain `cp` (whose pages are still being written back when it
// ends) is shown beside it. Each round starts clean: the rewrite gets a
// fresh copy of LOG, written back before its scan (the scan is not timed),
// and every output is written back and removed before the next step is
// timed, so that no step pays for another's write-back. After one untimed
// round, RUNS (5) rounds, the three taking turns at going first; the medians
// give the rows (goal: the rewrite at most 1.5 times the durable copy).
// Exits 2 when a run fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "session/log_rewrite.h"

namespace {

using kirobench::Clock;

class QuietUi final : public kiro::RewriteUi {
 public:
  void showProgress() override {}
  void closeProgress() override {}
  void failureBeep() override {}
  kiro::RewriteChoice afterFailure(const kiro::RewriteFailure&) override { return kiro::RewriteChoice::LeaveUnchanged; }
  bool askRetry() override { return false; }
};

bool copyFile(const std::string& from, const std::string& to) {
  const kirobench::Run r = kirobench::runCommand({"cp", from, to});
  return r.ok && r.exitCode == 0;
}

// The rewrite of a fresh, written-back copy of `source`; its time, or < 0.
double timeRewrite(const std::string& source, const std::string& log) {
  if (!copyFile(source, log) || !kirobench::syncPath(log)) return -1;
  const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);  // as the session opens it
  if (fd < 0) return -1;
  kiro::LogReader reader;
  kiro::TitleStore store;
  double ms = -1;
  kiro::ScanHasher hasher;
  reader.observeFills(&hasher);
  if (reader.openReadBuffer(fd) && kiro::scanLog(reader, store)) {
    reader.observeFills(nullptr);
    store.recordAt(store.fullCount() / 2).flags |= kiro::FlagDeleted;
    kiro::Result<kiro::ScannedLog> scanned = kiro::recordScannedLog(log, fd, reader, hasher);
    QuietUi ui;
    if (scanned) {
      const auto t0 = Clock::now();
      kiro::RewriteResult r = kiro::rewriteLog(*scanned, fd, reader, store, ui);
      if (r.end == kiro::RewriteEnd::Rewritten) ms = kirobench::msSince(t0);
    }
  }
  reader.closeReadBuffer();
  ::close(fd);
  ::unlink(log.c_str());
  return ms;
}

// cp, with the copy flushed inside the timing or after it.
double timeCopy(const std::string& source, const std::string& copy, bool durable) {
  const auto t0 = Clock::now();
  if (!copyFile(source, copy) || (durable && !kirobench::syncPath(copy))) return -1;
  const double ms = kirobench::msSince(t0);
  if (!durable && !kirobench::syncPath(copy)) return -1;
  ::unlink(copy.c_str());
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: rewrite_bench LOG [RUNS]\n", stderr);
    return 2;
  }
  const std::string source = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string dir = kirobench::makeWorkDir("kiro-rewrite-bench");
  if (dir.empty() || runs < 1 || !kirobench::syncPath(source)) {
    std::perror("rewrite_bench: work directory or log");
    return 2;
  }
  const std::string log = dir + "/capture.log", copy = dir + "/copy.log";
  std::vector<double> rewrite, durable, plain;
  int status = 0;
  for (int round = 0; round <= runs && status == 0; ++round) {
    for (int turn = 0; turn < 3 && status == 0; ++turn) {
      const int which = (turn + round) % 3;
      const double ms = which == 0 ? timeRewrite(source, log) : timeCopy(source, copy, which == 1);
      if (ms < 0) status = 2;
      if (round > 0) (which == 0 ? rewrite : which == 1 ? durable : plain).push_back(ms);
    }
  }
  ::rmdir(dir.c_str());
  if (status != 0) {
    std::fputs("rewrite_bench: a run failed\n", stderr);
    return status;
  }
  struct stat st {};
  ::stat(source.c_str(), &st);
  const std::string size = std::to_string(static_cast<long long>((st.st_size + 524288) / 1048576)) + " MiB";
  const double r = kirobench::median(rewrite);
  kirobench::timeRow("log rewrite, one deletion, " + size + ", against cp + fsync", r, kirobench::median(durable), 1.5);
  kirobench::shownRow("log rewrite, one deletion, " + size + ", against plain cp", r, kirobench::median(plain));
  return 0;
}

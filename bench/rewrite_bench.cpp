// rewrite_bench [SIZE_MB] [DIR]: the log rewrite of a generated log (100 MB
// by default) with one message deleted, against `cp` of the same file in
// the same directory. Each is timed as the best of three runs with the page
// cache warm; the rewrite is timed alone (the scan before it is not), flush
// of KIRO.TMP and of the directory included. Prints both times and their
// ratio; exits 1 when the rewrite costs more than three copies.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "log_generator.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "session/log_rewrite.h"

namespace {

using Clock = std::chrono::steady_clock;

class QuietUi final : public kiro::RewriteUi {
 public:
  void showProgress() override {}
  void closeProgress() override {}
  void failureBeep() override {}
  void showNotice(kiro::RewriteNotice) override {}
  bool askRetry() override { return false; }
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// One rewrite of a fresh copy of `source`; its time, or a negative value.
double timeRewrite(const std::string& source, const std::string& log) {
  if (!run("cp " + quoted(source) + " " + quoted(log))) return -1;
  int fd = ::open(log.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  kiro::LogReader reader;
  kiro::TitleStore store;
  double t = -1;
  if (reader.openReadBuffer(fd) && kiro::scanLog(reader, store)) {
    store.recordAt(store.fullCount() / 2).flags |= kiro::FlagDeleted;
    kiro::Result<kiro::ScannedLog> scanned = kiro::recordScannedLog(log, fd);
    QuietUi ui;
    if (scanned) {
      auto t0 = Clock::now();
      kiro::Status s = kiro::rewriteLog(*scanned, fd, reader, store, ui);
      if (s) t = seconds(Clock::now() - t0);
    }
  }
  reader.closeReadBuffer();
  ::close(fd);
  return t;
}

double timeCopy(const std::string& source, const std::string& target) {
  auto t0 = Clock::now();
  if (!run("cp " + quoted(source) + " " + quoted(target))) return -1;
  return seconds(Clock::now() - t0);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
  std::string dir = argc > 2 ? argv[2] : "";
  if (dir.empty()) {
    char pattern[] = "/tmp/kiro-rewrite-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
      std::perror("rewrite_bench: mkdtemp");
      return 2;
    }
    dir = pattern;
  }
  std::string source = dir + "/source.log", log = dir + "/capture.log", copy = dir + "/copy.log";
  std::FILE* out = std::fopen(source.c_str(), "wb");
  if (!out) {
    std::perror("rewrite_bench: source log");
    return 2;
  }
  kirotools::Generator(2026, megabytes << 20, out, nullptr).run();
  std::fclose(out);

  timeCopy(source, copy);  // warms the page cache
  double cp = 1e9, rewrite = 1e9;
  for (int i = 0; i < 3; ++i) {
    ::unlink(copy.c_str());
    double c = timeCopy(source, copy);
    double r = timeRewrite(source, log);
    if (c < 0 || r < 0) {
      std::fprintf(stderr, "rewrite_bench: a run failed\n");
      return 2;
    }
    cp = std::min(cp, c);
    rewrite = std::min(rewrite, r);
  }
  struct stat st {};
  ::stat(source.c_str(), &st);
  double ratio = rewrite / cp;
  std::printf("rewrite of %.1f MB with one message deleted: %.3f s; cp: %.3f s; ratio %.2f (goal <= 3)\n",
              static_cast<double>(st.st_size) / (1 << 20), rewrite, cp, ratio);
  run("rm -rf " + quoted(dir));
  return ratio <= 3.0 ? 0 : 1;
}

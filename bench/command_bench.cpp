// Two commands timed as whole processes, side by side:
//
//   command_bench -m METRIC -g GOAL [-r RUNS] [-o OUT] [-i METRIC] [-x CODE] -- A... -- B...
//
// A is KIRO, B the reference; A must exit with CODE (0 unless -x says, as
// 1 for a search that finds nothing), B with 0 or 1. After one untimed run of each (which puts
// their input in the page cache for both), RUNS (7) paired rounds are run,
// the two taking turns at going first; the medians give a row (goal: A at
// most GOAL times B). Both write their standard output to OUT (removed after
// each run; /dev/null when not given). With -i, a second row compares A's
// peak resident size with the title store that the titles it wrote (one a
// line) fill, 555 titles to a 64 KiB block; goal: at most that plus 16 MiB.
// Exits 2 when a command cannot be run or A fails.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "logindex/title_store.h"

namespace {

long countLines(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  long lines = 0;
  char buf[1 << 16];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    for (ssize_t i = 0; i < n; ++i) lines += buf[i] == '\n';
  ::close(fd);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  std::string metric, memoryMetric, out = "/dev/null";
  double goal = 0;
  int runs = 7;
  int kiroExit = 0;
  int i = 1;
  for (; i + 1 < argc && std::string(argv[i]) != "--"; i += 2) {
    const std::string opt = argv[i];
    if (opt == "-m") metric = argv[i + 1];
    else if (opt == "-g") goal = std::atof(argv[i + 1]);
    else if (opt == "-r") runs = std::atoi(argv[i + 1]);
    else if (opt == "-o") out = argv[i + 1];
    else if (opt == "-i") memoryMetric = argv[i + 1];
    else if (opt == "-x") kiroExit = std::atoi(argv[i + 1]);
    else runs = 0;
  }
  std::vector<std::string> a, b;
  if (i < argc && std::string(argv[i]) == "--") ++i;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) a.emplace_back(argv[i]);
  for (++i; i < argc; ++i) b.emplace_back(argv[i]);
  if (metric.empty() || goal <= 0 || runs < 1 || a.empty() || b.empty()) {
    std::fputs("usage: command_bench -m METRIC -g GOAL [-r RUNS] [-o OUT] [-i METRIC] [-x CODE] -- A... -- B...\n",
               stderr);
    return 2;
  }
  const bool removeOut = out != "/dev/null";

  long titles = 0;
  auto once = [&](const std::vector<std::string>& cmd, bool isKiro, kirobench::Run& r) {
    r = kirobench::runCommand(cmd, out);
    if (!r.ok || (isKiro && r.exitCode != kiroExit) || r.exitCode > 1) {
      std::fprintf(stderr, "command_bench: %s failed (exit %d)\n", cmd[0].c_str(), r.exitCode);
      return false;
    }
    if (isKiro && titles == 0 && !memoryMetric.empty()) titles = countLines(out);
    if (removeOut) ::unlink(out.c_str());
    return true;
  };

  kirobench::Run r;
  if (!once(a, true, r) || !once(b, false, r)) return 2;
  std::vector<double> aMs, bMs;
  double peak = 0;
  for (int round = 0; round < runs; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool kiroTurn = (turn == 0) == (round % 2 == 0);
      if (!once(kiroTurn ? a : b, kiroTurn, r)) return 2;
      (kiroTurn ? aMs : bMs).push_back(r.ms);
      if (kiroTurn && r.peakBytes > peak) peak = r.peakBytes;
    }
  }
  const double am = kirobench::median(aMs), bm = kirobench::median(bMs);
  std::fprintf(stderr, "command_bench: %s: %s %.1f ms, %s %.1f ms (medians of %d)\n", metric.c_str(), a[0].c_str(), am,
               b[0].c_str(), bm, runs);
  kirobench::timeRow(metric, am, bm, goal);
  if (!memoryMetric.empty()) {
    if (titles <= 0) {
      std::fputs("command_bench: no titles to size the index by\n", stderr);
      return 2;
    }
    constexpr long perBlock = kiro::TitleStore::recordsPerBlock;
    const double index = static_cast<double>((titles + perBlock - 1) / perBlock) * kiro::TitleStore::blockSize;
    kirobench::memoryRow(memoryMetric + " (" + std::to_string(titles) + " titles)", peak / 1e6, index / 1e6, 1.0,
                         16.0 * 1048576 / 1e6, "<= index + 16 MiB");
  }
  return 0;
}

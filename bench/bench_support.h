#pragma once

// What the benchmark programs share: medians of paired runs, commands run
// as whole processes, the peak resident size of this process, and the rows
// of the one table that bench/run.sh prints. A row goes to standard output
// as
//
//   row TAB metric TAB KIRO TAB reference TAB ratio TAB goal TAB met
//
// (bench/run.sh prints the same); everything else a benchmark says goes to
// standard error.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kirobench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Writes and reads a buffer larger than the processor's caches, so that the
// step timed next finds none of the previous step's bytes there: each
// step then starts alike, whichever ran before it.
inline void evictCaches() {
  static std::vector<unsigned char> junk(std::size_t{128} << 20);
  static unsigned char round = 0;
  ++round;
  for (std::size_t i = 0; i < junk.size(); i += 64) junk[i] = static_cast<unsigned char>(junk[i] + round);
  asm volatile("" : : "r"(junk.data()) : "memory");
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A time row: KIRO and the reference in milliseconds; met when KIRO took
// at most `goal` times the reference.
inline void timeRow(const std::string& metric, double kiroMs, double refMs, double goal) {
  const double ratio = refMs > 0 ? kiroMs / refMs : 0;
  std::printf("row\t%s\t%.1f ms\t%.1f ms\t%.2f\t<= %.2f\t%s\n", metric.c_str(), kiroMs, refMs, ratio, goal,
              ratio <= goal ? "yes" : "NO");
  std::fflush(stdout);
}

// A time row with a goal of its own: met when KIRO took less than
// `limitMs`; the reference is shown beside it.
inline void limitRow(const std::string& metric, double kiroMs, double refMs, double limitMs) {
  std::printf("row\t%s\t%.1f ms\t%.1f ms\t%.2f\t< %.0f ms\t%s\n", metric.c_str(), kiroMs, refMs,
              refMs > 0 ? kiroMs / refMs : 0, limitMs, kiroMs < limitMs ? "yes" : "NO");
  std::fflush(stdout);
}

// A row for a figure that could not be measured, and why.
inline void unmeasuredRow(const std::string& metric, const std::string& why) {
  std::printf("row\t%s\t-\t-\t-\t%s\tnot measured\n", metric.c_str(), why.c_str());
  std::fflush(stdout);
}

// A time row shown for comparison only, with no goal.
inline void shownRow(const std::string& metric, double kiroMs, double refMs) {
  std::printf("row\t%s\t%.1f ms\t%.1f ms\t%.2f\t-\t-\n", metric.c_str(), kiroMs, refMs, refMs > 0 ? kiroMs / refMs : 0);
  std::fflush(stdout);
}

// A memory row in MB (10^6 bytes) against the index it holds: met when
// KIRO needs at most the index times `goalRatio` plus `allowanceMb`.
inline void memoryRow(const std::string& metric, double kiroMb, double indexMb, double goalRatio, double allowanceMb,
                      const std::string& goalText) {
  const double ratio = indexMb > 0 ? kiroMb / indexMb : 0;
  std::printf("row\t%s\t%.1f MB\t%.1f MB\t%.3f\t%s\t%s\n", metric.c_str(), kiroMb, indexMb, ratio, goalText.c_str(),
              kiroMb <= indexMb * goalRatio + allowanceMb ? "yes" : "NO");
  std::fflush(stdout);
}

// A field of /proc/self/status in bytes (VmRSS, VmHWM), 0 when unreadable.
inline double statusBytes(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
      kb = std::strtod(line + n + 1, nullptr);
      break;
    }
  }
  std::fclose(f);
  return kb * 1024;
}

// Starts a new peak: VmHWM falls back to the present resident size.
inline bool resetPeak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

// One run of a command as a whole process.
struct Run {
  bool ok = false;     // started, and ended by exit (not by a signal)
  int exitCode = -1;
  double ms = 0;       // from the start to the end of its wait
  double peakBytes = 0;  // its peak resident size
};

// Runs argv (looked up on PATH) with standard output to `outPath` ("" for
// this process's), standard error kept. Started with posix_spawn, so that
// no copy of this process's page tables is made and no copy-on-write mark
// is left on its pages.
inline Run runCommand(const std::vector<std::string>& args, const std::string& outPath = "") {
  Run r;
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outPath.empty()) posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const auto t0 = Clock::now();
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return r;
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) != pid) return r;
  r.ms = msSince(t0);
  r.ok = WIFEXITED(status);
  r.exitCode = r.ok ? WEXITSTATUS(status) : -1;
  r.peakBytes = static_cast<double>(ru.ru_maxrss) * 1024;
  return r;
}

// Writes back a file's pages (fsync), so that no later step pays for it.
inline bool syncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// A private directory under $TMPDIR (else /tmp), or "" when none can be made.
inline std::string makeWorkDir(const char* name) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + name + "-XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace kirobench

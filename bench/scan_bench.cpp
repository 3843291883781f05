// Speed of the scan: generated capture logs of 1, 10 and 100 MB (in the
// page cache after the first pass), read through the log reader alone and
// scanned into a title store, in bytes per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "log_generator.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"

namespace {

// One generated log per size, made on first use and removed at exit.
class Logs {
 public:
  // The files go first, since rmdir only removes an empty directory.
  ~Logs() {
    for (auto& [mb, path] : paths_) std::remove(path.c_str());
    if (!dir_.empty()) ::rmdir(dir_.c_str());
  }
  // The returned reference stays valid while further sizes are added, because a std::map does not
  // move its elements on insertion.
  const std::string& path(int mb) {
    auto it = paths_.find(mb);
    if (it != paths_.end()) return it->second;
    if (dir_.empty()) {
      const char* base = std::getenv("TMPDIR");
      std::string pattern = std::string(base && *base ? base : "/tmp") + "/kiro-bench-XXXXXX";
      if (char* made = ::mkdtemp(pattern.data())) dir_ = made;
    }
    std::string p = dir_ + "/log" + std::to_string(mb);
    std::FILE* out = std::fopen(p.c_str(), "wb");
    if (out == nullptr) std::abort();
    // Widened to 64 bits before the shift, which turns megabytes into bytes: 10 becomes
    // 10,485,760.
    kirotools::gen::Generator(1, static_cast<std::uint64_t>(mb) << 20, out, nullptr).run();
    std::fclose(out);
    return paths_.emplace(mb, p).first->second;
  }

 private:
  std::string dir_;
  std::map<int, std::string> paths_;
};

Logs& logs() {
  // Built on the first call and destroyed at normal exit, which is when the generated logs are
  // deleted.
  static Logs l;
  return l;
}

// Leaves the file offset at the end, so both benchmarks call it only after their last pass.
off_t sizeOf(int fd) { return ::lseek(fd, 0, SEEK_END); }

void readLines(benchmark::State& state) {
  int fd = ::open(logs().path(static_cast<int>(state.range(0))).c_str(), O_RDONLY);
  kiro::LogReader reader;
  std::uint64_t lines = 0;
  for (auto _ : state) {
    if (!reader.openReadBuffer(fd)) state.SkipWithError("open");
    kiro::LineView v;
    while (reader.readLineView(v) == kiro::ReadStatus::Line) ++lines;
    // Keeps the compiler from dropping the line count as unused.
    benchmark::DoNotOptimize(lines);
    reader.closeReadBuffer();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * sizeOf(fd));
  ::close(fd);
}

void scan(benchmark::State& state) {
  int fd = ::open(logs().path(static_cast<int>(state.range(0))).c_str(), O_RDONLY);
  kiro::LogReader reader;
  // Shared by every pass, so the counters below describe what it holds after the last one.
  kiro::TitleStore store;
  for (auto _ : state) {
    if (!reader.openReadBuffer(fd)) state.SkipWithError("open");
    if (!kiro::scanLog(reader, store)) state.SkipWithError("scan");
    reader.closeReadBuffer();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * sizeOf(fd));
  state.counters["records"] = store.fullCount();
  state.counters["store_MB"] = static_cast<double>(store.blockCount() * kiro::TitleStore::blockSize) / (1 << 20);
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process and never falls, so a
  // run also shows any higher peak left by an earlier benchmark.
  state.counters["maxrss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024;
  // Comes after the counters, which still read the store.
  store.freeStore();
  ::close(fd);
}

}  // namespace

// Each Arg is a log size in megabytes, read back through state.range(0).
BENCHMARK(readLines)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(scan)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

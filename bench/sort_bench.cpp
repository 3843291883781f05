// Sorting the title store against `LC_ALL=C sort` (with its threads), on
// the titles of a real-like capture log.
//
//   sort_bench LOG [-n SIZES] [-r ROUNDS] [-k KEYS] [-w DIR]
//
// LOG is scanned into a title store; the first 300,000, 1,000,000 and
// 3,000,000 records (SIZES, comma-separated, each cut to what the log holds)
// are sorted by every key and order of the sort dialog (KEYS, e.g. "4a,4d,5":
// choice 0-4 with a = ascending, d = descending, and 5, the log order),
// block sorts and the merge through KIROSORT.TMP included. The reference
// sorts the same keys as text lines, one a record, in the same starting
// order (`sort -r` for descending), reading and writing its files in DIR as
// the store sort keeps its work file there. Both start from the log order
// (the log-order sort from a store sorted by title, descending).
//
// Each key takes ROUNDS (5) paired rounds, the two sorts taking turns at
// going first; the medians are compared (goal: at most 1x). The memory the
// store sort takes beyond the records it sorts is measured in each round;
// its peak over every key is compared with a third of those records'
// blocks. Prints rows for bench/run.sh (bench_support.h); exits 2 when a
// run fails.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "sort/sort_work_dir.h"
#include "sort/title_sort.h"

namespace {

using kirobench::Clock;
using kirobench::msSince;

struct KeyChoice {
  int choice;
  bool descending;
  std::string name() const {
    static const char* names[] = {"board", "ID", "date", "number", "title", "log order"};
    std::string n = names[choice];
    if (choice != 5) n += descending ? " desc" : " asc";
    return n;
  }
};

std::vector<KeyChoice> parseKeys(const char* s) {
  std::vector<KeyChoice> keys;
  for (const char* p = s; *p;) {
    if (*p < '0' || *p > '5') return {};
    KeyChoice k{*p - '0', false};
    ++p;
    if (k.choice != 5) {
      if (*p != 'a' && *p != 'd') return {};
      k.descending = *p++ == 'd';
    }
    keys.push_back(k);
    if (*p == ',') ++p;
  }
  return keys;
}

std::vector<unsigned long> parseSizes(const char* s) {
  std::vector<unsigned long> v;
  for (const char* p = s; *p;) {
    char* end = nullptr;
    unsigned long n = std::strtoul(p, &end, 10);
    if (end == p || n == 0) return {};
    v.push_back(n);
    p = *end == ',' ? end + 1 : end;
  }
  return v;
}

// The key of a record as the text line the reference sorts: the key bytes up
// to their NUL (a line end inside them made a blank), or for the log order
// the log offset as ten digits.
void appendKeyLine(std::string& out, const kiro::TitleRecord& r, const kiro::SortKey& key, int choice) {
  if (choice == 5) {
    char b[16];
    std::snprintf(b, sizeof b, "%010u\n", r.logOffset);
    out += b;
    return;
  }
  const char* p = reinterpret_cast<const char*>(&r) + key.keyOffset;
  for (std::size_t i = 0; i < key.keyLength && p[i] != '\0'; ++i) out += p[i] == '\n' ? ' ' : p[i];
  out += '\n';
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// `LC_ALL=C sort [-r] -o out in` (the locale is set for this process at
// start, and the command inherits it).
bool runTextSort(const std::string& in, const std::string& out, bool reverse) {
  std::vector<std::string> args = {"sort"};
  if (reverse) args.emplace_back("-r");
  args.emplace_back("-o");
  args.push_back(out);
  args.push_back(in);
  const kirobench::Run r = kirobench::runCommand(args);
  return r.ok && r.exitCode == 0;
}

void putBack(kiro::TitleStore& store, const std::vector<kiro::TitleRecord>& from, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) store.recordAt(i) = from[i];
}

std::string sizeLabel(unsigned long n) {
  char b[32];
  if (n >= 1000000) std::snprintf(b, sizeof b, "%.3gM", n / 1e6);
  else std::snprintf(b, sizeof b, "%luk", n / 1000);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: sort_bench LOG [-n SIZES] [-r ROUNDS] [-k KEYS] [-w DIR]\n", stderr);
    return 2;
  }
  const std::string logPath = argv[1];
  std::vector<unsigned long> sizes = {300000, 1000000, 3000000};
  std::vector<KeyChoice> keys;
  for (int c = 0; c < 10; ++c) keys.push_back(KeyChoice{c / 2, c % 2 == 1});
  keys.push_back(KeyChoice{5, false});
  int rounds = 5;
  std::string dir;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "-n") sizes = parseSizes(argv[i + 1]);
    else if (opt == "-r") rounds = std::atoi(argv[i + 1]);
    else if (opt == "-k") keys = parseKeys(argv[i + 1]);
    else if (opt == "-w") dir = argv[i + 1];
    else sizes.clear();
  }
  if (sizes.empty() || keys.empty() || rounds < 1 || (argc - 2) % 2 != 0) {
    std::fputs("sort_bench: bad options\n", stderr);
    return 2;
  }
  const bool ownDir = dir.empty();
  if (ownDir && (dir = kirobench::makeWorkDir("kiro-sort-bench")).empty()) {
    std::perror("sort_bench: work directory");
    return 2;
  }
  kiro::setSortWorkDirectory(dir);
  ::setenv("LC_ALL", "C", 1);

  kiro::TitleStore store;
  {
    const int fd = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
    kiro::LogReader reader;
    if (fd < 0 || !reader.openReadBuffer(fd) || !kiro::scanLog(reader, store)) {
      std::fprintf(stderr, "sort_bench: %s could not be scanned\n", logPath.c_str());
      return 2;
    }
    reader.closeReadBuffer();
    ::close(fd);
  }
  const std::uint32_t total = store.fullCount();
  std::vector<kiro::TitleRecord> logOrder(total);
  for (std::uint32_t i = 0; i < total; ++i) logOrder[i] = store.recordAt(i);
  std::fprintf(stderr, "sort_bench: %u titles from %s; %d paired rounds a key\n", total, logPath.c_str(), rounds);

  const std::string in = dir + "/keys.txt", out = dir + "/keys.sorted";
  for (unsigned long want : sizes) {
    const std::uint32_t n = want < total ? static_cast<std::uint32_t>(want) : total;
    const double blocks = static_cast<double>((n + kiro::TitleStore::recordsPerBlock - 1) / kiro::TitleStore::recordsPerBlock);
    const double indexBytes = blocks * kiro::TitleStore::blockSize;
    double worstExtra = 0;
    std::string worstKey;
    for (const KeyChoice& k : keys) {
      const kiro::SortKey key =
          kiro::titleSortKey(k.choice, k.descending ? kiro::SortDirection::Descending : kiro::SortDirection::Ascending);
      putBack(store, logOrder, n);
      if (k.choice == 5 &&
          !kiro::sortRecords(store, n, kiro::titleSortKey(4, kiro::SortDirection::Descending))) {
        std::fputs("sort_bench: the store sort failed\n", stderr);
        return 2;
      }
      std::vector<kiro::TitleRecord> start(n);
      std::string lines;
      lines.reserve(static_cast<std::size_t>(n) * 48);
      for (std::uint32_t i = 0; i < n; ++i) {
        start[i] = store.recordAt(i);
        appendKeyLine(lines, start[i], key, k.choice);
      }
      if (!writeFile(in, lines)) {
        std::perror(in.c_str());
        return 2;
      }
      lines = std::string();

      std::vector<double> kiroMs, refMs;
      for (int r = 0; r < rounds; ++r) {
        for (int turn = 0; turn < 2; ++turn) {
          if ((turn == 0) == (r % 2 == 0)) {
            auto t0 = Clock::now();
            if (!runTextSort(in, out, k.descending)) {
              std::fputs("sort_bench: sort failed\n", stderr);
              return 2;
            }
            refMs.push_back(msSince(t0));
            std::remove(out.c_str());
          } else {
            putBack(store, start, n);
            kirobench::resetPeak();
            const double before = kirobench::statusBytes("VmRSS");
            auto t0 = Clock::now();
            kiro::Status s = kiro::sortRecords(store, n, key);
            kiroMs.push_back(msSince(t0));
            const double extra = kirobench::statusBytes("VmHWM") - before;
            if (!s) {
              std::fputs("sort_bench: the store sort failed\n", stderr);
              return 2;
            }
            if (extra > worstExtra) worstExtra = extra, worstKey = k.name();
          }
        }
      }
      std::remove(in.c_str());
      const double km = kirobench::median(kiroMs), rm = kirobench::median(refMs);
      std::fprintf(stderr, "sort_bench: %u by %s: store sort %.1f ms, LC_ALL=C sort %.1f ms\n", n, k.name().c_str(), km,
                   rm);
      kirobench::timeRow("sort " + sizeLabel(n) + " titles, " + k.name(), km, rm, 1.0);
    }
    kirobench::memoryRow("sort " + sizeLabel(n) + " titles, index + peak memory of the sort (" + worstKey + ")",
                         (indexBytes + worstExtra) / 1e6, indexBytes / 1e6, 4.0 / 3.0, 0, "<= 1.333");
  }
  if (ownDir) ::rmdir(dir.c_str());
  return 0;
}

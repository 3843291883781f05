// Sorting speed of the title store: 1,000,000 records sorted by title,
// block sorts and the merge through KIROSORT.TMP included, timed beside
// `LC_ALL=C sort` of the same titles as text lines, in one run.
//
//   sort_bench [records] [work directory]
//
// The two sorts take turns, three rounds each, the store put back into log
// order before every round; the best time of each is compared. Prints the
// times and exits 0 when the store sort took no longer than the text sort,
// 1 otherwise (2 when the run itself failed).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <algorithm>

#include "logindex/title_store.h"
#include "sort/title_sort.h"

namespace {

using Clock = std::chrono::steady_clock;

// A title of mixed ASCII words and Shift JIS kanji, at most 61 bytes, as the
// boards of a capture log hold them; no byte is a line end.
std::string makeTitle(std::mt19937& rng) {
  static const char* words[] = {"Re:", "PC-9801", "MS-DOS", "ish", "OSL", "help", "FM", "RS-232C", "98NOTE",
                                "\x8e\xbf\x96\xe2",  "\x89\xf1\x93\x9a", "\x83\x5c\x83\x74\x83\x67",
                                "\x8f\x89\x90\x53\x8e\xd2", "\xb2\xdd\xc0\xb0\xcc\xaa\xb0\xbd"};
  std::string t;
  int n = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < n; ++i) {
    std::string w = words[rng() % (sizeof words / sizeof *words)];
    if (rng() % 3 == 0) w += std::to_string(rng() % 1000);
    if (t.size() + w.size() + 1 > 61) break;
    if (!t.empty()) t += ' ';
    t += w;
  }
  return t;
}

// Started with posix_spawn (no copy of this process's page tables, and no
// copy-on-write marks left on the store's pages afterwards), so that
// neither sort pays for the other's start.
int runTextSort(const std::string& in, const std::string& out) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
  env.emplace_back("LC_ALL=C");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string o = "-o";
  std::string prog = "sort";
  std::string outArg = out, inArg = in;
  char* argv[] = {prog.data(), o.data(), outArg.data(), inArg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sort", nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  std::string dir;
  if (argc > 2) {
    dir = argv[2];
  } else {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kiro-sort-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      return 2;
    }
    dir = pattern;
  }
  kiro::setSortWorkDirectory(dir);

  std::mt19937 rng(1994);
  kiro::TitleStore store;
  std::string lines;
  lines.reserve(records * 40);
  for (unsigned long i = 0; i < records; ++i) {
    auto slot = store.nextSlot();
    if (!slot) {
      std::fprintf(stderr, "sort_bench: no memory for %lu records\n", records);
      return 2;
    }
    kiro::TitleRecord& r = **slot;
    r.serial = static_cast<std::uint32_t>(i);
    r.logOffset = static_cast<std::uint32_t>(i * 600);
    std::string title = makeTitle(rng);
    std::string line = "NETNEWS    " + std::to_string(1000 + i % 9000) + " " + title;
    std::memcpy(r.titleLine, line.data(), std::min<std::size_t>(line.size(), kiro::titleLineSize - 1));
    store.commit();
    lines += title;
    lines += '\n';
  }
  std::string in = dir + "/titles.txt", out = dir + "/titles.sorted";
  if (FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fwrite(lines.data(), 1, lines.size(), f);
    std::fclose(f);
  } else {
    std::perror(in.c_str());
    return 2;
  }

  std::vector<kiro::TitleRecord> logOrder;
  logOrder.reserve(records);
  for (std::uint32_t i = 0; i < store.fullCount(); ++i) logOrder.push_back(store.recordAt(i));

  double textMs = 1e300, storeMs = 1e300;
  for (int round = 0; round < 3; ++round) {
    for (std::uint32_t i = 0; i < store.fullCount(); ++i) store.recordAt(i) = logOrder[i];
    auto t0 = Clock::now();
    int rc = runTextSort(in, out);
    auto t1 = Clock::now();
    if (rc != 0) {
      std::fprintf(stderr, "sort_bench: sort failed (%d)\n", rc);
      return 2;
    }
    auto t2 = Clock::now();
    kiro::Status s =
        kiro::sortRecords(store, store.recordCount(), kiro::titleSortKey(4, kiro::SortDirection::Ascending));
    auto t3 = Clock::now();
    if (!s) {
      std::fprintf(stderr, "sort_bench: the store sort failed\n");
      return 2;
    }
    double text = std::chrono::duration<double, std::milli>(t1 - t0).count();
    double mine = std::chrono::duration<double, std::milli>(t3 - t2).count();
    std::printf("sort_bench: round %d: store sort %.1f ms, LC_ALL=C sort %.1f ms\n", round + 1, mine, text);
    textMs = std::min(textMs, text);
    storeMs = std::min(storeMs, mine);
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  if (argc <= 2) rmdir(dir.c_str());

  std::printf("sort_bench: %lu records by title, best of 3: store sort %.1f ms, LC_ALL=C sort %.1f ms: %s\n", records,
              storeMs,
              textMs, storeMs <= textMs ? "ok" : "SLOWER");
  return storeMs <= textMs ? 0 : 1;
}

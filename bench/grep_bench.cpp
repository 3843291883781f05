// grep_bench [SIZE_MB] [RUNS]: searching a generated capture log (100 MB by
// default) for a word it does not hold, against `rg -c -F -i -E shift_jis`
// of the same word in the same file (goal: at most 1x), and the thread
// narrowing of 1,000,000 titles holding a 9,999-deep comment chain (goal:
// well under a second; the sort engine's restore of the same titles is
// shown beside it as its reference). The search runs over every record as
// the Grep key does: each message read through the message walker from
// the log file, folded and searched. The two searches take turns, RUNS
// rounds (9 by default) after one untimed round of each that warms the
// page cache; medians are compared, in rows for bench/run.sh
// (bench_support.h). Exits 0 when both goals are met, 1 when
// one is missed, 2 when the run failed; without rg the search goal is
// reported as not measured.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "log_generator.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "platform/screen/sjis_unicode.h"
#include "search/log_message_lines.h"
#include "search/message_search.h"
#include "search/narrowing.h"
#include "sort/title_sort.h"

namespace {

using Clock = std::chrono::steady_clock;

// A word of kana and kanji that the generator never writes; the fold
// turns its hiragana into half-width katakana, rg's -i leaves it alone.
constexpr const char* absentWord =
    "\xe3\x81\xbf\xe3\x81\xa4\xe3\x81\x8b\xe3\x82\x89\xe3\x81\xaa\xe3\x81\x84"
    "\xe8\xa8\x80\xe8\x91\x89";  // みつからない言葉

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// rg's whole run, process start included; its exit status or -1. Output
// goes to a file: rg stops at the first match when it writes to /dev/null.
int runRipgrep(const std::string& log, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string prog = "rg", c = "-c", f = "-F", i = "-i", e = "-E", enc = "shift_jis", key = absentWord, file = log;
  char* argv[] = {prog.data(), c.data(), f.data(), i.data(), e.data(), enc.data(), key.data(), file.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "rg", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 1,000,000 titles on 100 boards; on board PC98 a chain 9,999 deep listed
// with every answer before the message it answers, the worst order for a
// walk that climbs from the first record.
void fillThreadStore(kiro::TitleStore& store) {
  const std::uint32_t total = 1'000'000, depth = 9'999;
  for (std::uint32_t s = 0; s < total; ++s) {
    kiro::Result<kiro::TitleRecord*> slot = store.nextSlot();
    if (!slot) return;
    kiro::TitleRecord& r = **slot;
    r.serial = s;
    r.logOffset = 200 * s;
    r.kind = static_cast<std::uint8_t>(kiro::LineKind::BoardMessage);
    std::uint32_t number;
    char board[12];
    if (s < depth) {
      number = depth - s;
      r.commentTo = static_cast<std::uint16_t>(number - 1);
      std::snprintf(board, sizeof board, "PC98");
    } else {
      number = 1 + s % 9999;
      r.commentTo = static_cast<std::uint16_t>(s % 3 ? number / 2 : 0);
      std::snprintf(board, sizeof board, "BOARD%02u", s % 99);
    }
    std::snprintf(r.titleLine, sizeof r.titleLine, "%-11s%4u title %u", board, number, s);
    std::snprintf(r.authorId, sizeof r.authorId, "KTA%05u  ", s % 1000);
    std::snprintf(r.postDate, sizeof r.postDate, "90/05/%02u  ", 1 + s % 28);
    store.commit();
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
  int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/kiro-grep-bench-XXXXXX";
  if (!::mkdtemp(dir.data())) {
    std::perror("grep_bench: mkdtemp");
    return 2;
  }
  kiro::setSortWorkDirectory(dir);
  const std::string log = dir + "/capture.log", rgOut = dir + "/rg.out";
  int result = 0;

  // The search.
  {
    std::FILE* out = std::fopen(log.c_str(), "wb");
    if (!out) {
      std::perror("grep_bench: log");
      return 2;
    }
    kirotools::Generator(2026, megabytes << 20, out, nullptr).run();
    std::fclose(out);
    int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    kiro::LogReader reader;
    kiro::TitleStore store;
    kiro::Result<std::string> key = kiro::utf8ToSjis(absentWord);
    if (fd < 0 || !reader.openReadBuffer(fd) || !kiro::scanLog(reader, store) || !key) {
      std::fprintf(stderr, "grep_bench: the log could not be scanned\n");
      return 2;
    }
    kiro::MessageSearch search(*key);
    kiro::LogMessageLines lines(reader);
    auto grep = [&] {
      auto t0 = Clock::now();
      std::optional<std::uint32_t> hit = kiro::findFirst(store, search, lines);
      double t = seconds(Clock::now() - t0);
      return hit ? -1.0 : t;
    };
    auto rg = [&] {
      auto t0 = Clock::now();
      int rc = runRipgrep(log, rgOut);
      double t = seconds(Clock::now() - t0);
      return rc == 1 ? t : rc == 0 ? -1.0 : -2.0;  // 1: nothing found
    };
    bool haveRg = rg() != -2.0;
    if (grep() < 0) {
      std::fprintf(stderr, "grep_bench: the search found the absent word\n");
      return 2;
    }
    std::vector<double> kiroTimes, rgTimes;
    for (int i = 0; i < runs; ++i) {
      kiroTimes.push_back(grep());
      if (haveRg) rgTimes.push_back(rg());
    }
    if (std::find_if(rgTimes.begin(), rgTimes.end(), [](double t) { return t < 0; }) != rgTimes.end()) {
      std::fprintf(stderr, "grep_bench: rg failed or found the absent word\n");
      return 2;
    }
    struct stat st {};
    ::fstat(fd, &st);
    double mb = static_cast<double>(st.st_size) / 1e6;
    double k = median(kiroTimes);
    std::fprintf(stderr, "grep of %.1f MB, %u titles, word not found: median %.3f s (%.0f MB/s)\n", mb,
                 store.fullCount(), k, mb / k);
    char metric[128];
    std::snprintf(metric, sizeof metric, "Grep, %.0f MiB log, word not found, against rg -c -F -i -E shift_jis",
                  static_cast<double>(st.st_size) / 1048576);
    if (haveRg) {
      double r = median(rgTimes);
      kirobench::timeRow(metric, k * 1e3, r * 1e3, 1.0);
      if (k > r) result = 1;
    } else {
      kirobench::unmeasuredRow(metric, "rg not installed");
    }
    reader.closeReadBuffer();
    ::close(fd);
    ::unlink(log.c_str());
    ::unlink(rgOut.c_str());
  }

  // The thread narrowing.
  {
    kiro::TitleStore store;
    fillThreadStore(store);
    if (store.fullCount() != 1'000'000) {
      std::fprintf(stderr, "grep_bench: no memory for the titles\n");
      return 2;
    }
    std::vector<double> narrowTimes, restoreTimes;
    for (int i = 0; i < 3; ++i) {
      if (!kiro::releaseNarrowing(store)) return 2;
      auto t0 = Clock::now();
      kiro::Result<std::uint32_t> n = kiro::narrowList(store, kiro::NarrowKey::Thread, 0);
      narrowTimes.push_back(seconds(Clock::now() - t0));
      if (!n || *n != 9'999) {
        std::fprintf(stderr, "grep_bench: the thread narrowing failed or missed messages\n");
        return 2;
      }
      if (!kiro::releaseNarrowing(store)) return 2;
      t0 = Clock::now();
      if (!kiro::restoreOrder(store, 1)) return 2;
      restoreTimes.push_back(seconds(Clock::now() - t0));
    }
    double n = median(narrowTimes), r = median(restoreTimes);
    kirobench::limitRow("thread narrowing, 1 M titles, 9,999-deep chain, against the restore alone", n * 1e3, r * 1e3,
                        1000);
    if (n >= 1.0) result = 1;
  }
  ::rmdir(dir.c_str());
  return result;
}

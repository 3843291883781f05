// Copy of marked messages, and the output-file dialog on a large directory:
//
//   copy_bench LOG [RUNS]
//
// Copy: 10,000 messages spread over LOG are marked and copied into a new
// file, against one pread of exactly each message's bytes (reading those
// bytes once): goal at most 2 times. Reading the same messages through the
// log's reader (a seek and every line to the next record, the way every
// command reads messages) is shown beside it. Each copy is written back and
// removed before the next step is timed, and each step starts with the
// processor's caches holding none of the log's bytes.
//
// The dialog: the output-file dialog opened on a directory of 10,000 names
// and left with ESC (the listing, the byte-order sort and the first edit
// line), goal under 100 ms, no visible pause; a plain listing of the same
// directory (each name looked up, as the dialog must to mark the
// directories) is its reference.
//
// After one untimed round, RUNS (5) rounds with the steps taking turns at
// going first; medians give the rows (bench_support.h). Exits 2 when a run
// fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "msgops/copy_cut.h"
#include "msgops/marks.h"
#include "platform/dos/directory_listing.h"
#include "platform/dos/file_io.h"
#include "platform/input/keyboard.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "ui/output_file_dialog.h"

namespace {

using kirobench::Clock;

constexpr std::uint32_t markedMessages = 10000;
constexpr int directoryNames = 10000;

using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Every `step`-th record, from its first line to the next record's (the
// store is in log order after the scan).
Ranges markedRanges(const kiro::TitleStore& store, std::uint64_t logSize, std::uint32_t step) {
  Ranges ranges;
  for (std::uint32_t i = 0; i < store.fullCount() && ranges.size() < markedMessages; i += step) {
    const std::uint64_t to = i + 1 < store.fullCount() ? store.recordAt(i + 1).logOffset : logSize;
    ranges.emplace_back(store.recordAt(i).logOffset, to);
  }
  return ranges;
}

double timePread(int fd, const Ranges& ranges) {
  static std::vector<char> buf(1 << 20);
  std::uint64_t sum = 0;
  kirobench::evictCaches();
  const auto t0 = Clock::now();
  for (const auto& [from, to] : ranges) {
    for (std::uint64_t at = from; at < to;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), to - at));
      const ssize_t got = ::pread(fd, buf.data(), n, static_cast<off_t>(at));
      if (got <= 0) return -1;
      sum += static_cast<unsigned char>(buf[0]);
      at += static_cast<std::uint64_t>(got);
    }
  }
  const double ms = kirobench::msSince(t0);
  return sum == 0 ? -1 : ms;
}

double timeReader(kiro::LogReader& reader, const Ranges& ranges) {
  std::uint64_t sum = 0;
  kirobench::evictCaches();
  const auto t0 = Clock::now();
  for (const auto& [from, to] : ranges) {
    reader.seekTo(static_cast<std::uint32_t>(from));
    kiro::LineView line;
    while (reader.lineStart() + reader.lineLength() < to && reader.readLineView(line) == kiro::ReadStatus::Line)
      sum += line.length;
  }
  const double ms = kirobench::msSince(t0);
  return sum == 0 ? -1 : ms;
}

double timeCopy(kiro::LogReader& reader, kiro::TitleStore& store, const Ranges& ranges, std::uint32_t step,
                const std::string& target) {
  for (std::uint32_t n = 0; n < ranges.size(); ++n) kiro::toggleMark(store.recordAt(n * step));
  kiro::OutputFile file;
  file.path = target;
  file.fd = kiro::UniqueFd(::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  file.created = true;
  if (!file.fd) return -1;
  kirobench::evictCaches();
  const auto t0 = Clock::now();
  const kiro::Status s = kiro::copyMarkedTo(reader, store, std::move(file), kiro::CopyMode::Copy);
  const double ms = kirobench::msSince(t0);
  const bool clean = kirobench::syncPath(target) && ::unlink(target.c_str()) == 0;
  return s && clean && kiro::markedCount() == 0 ? ms : -1;
}

double timeListing(const std::string& dir) {
  kiro::FindBuffer found;
  int n = 0;
  kirobench::evictCaches();
  const auto t0 = Clock::now();
  for (kiro::Status s = kiro::findFirstFile(dir + "*", found); s; s = kiro::findNextFile(found))
    n += found.name[0] != '.';
  const double ms = kirobench::msSince(t0);
  return n == directoryNames ? ms : -1;
}

double timeDialog(const std::string& dir) {
  kiro::ScriptedKeySource keys;
  keys.key(kiro::KeyEsc);
  kiro::setKeySource(&keys);
  kirobench::evictCaches();
  const auto t0 = Clock::now();
  const auto chosen = kiro::runOutputFileDialog(kiro::WidgetStyle{}, kiro::OutputFileRequest{"?", dir, {}});
  const double ms = kirobench::msSince(t0);
  kiro::setKeySource(nullptr);
  return !chosen && chosen.error().code == kiro::ErrorCode::Cancelled ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: copy_bench LOG [RUNS]\n", stderr);
    return 2;
  }
  const std::string logPath = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string dir = kirobench::makeWorkDir("kiro-copy-bench");
  if (dir.empty() || runs < 1) {
    std::perror("copy_bench: work directory");
    return 2;
  }
  const std::string target = dir + "/copy.txt", names = dir + "/names/";
  ::mkdir(names.c_str(), 0755);
  for (int i = 0; i < directoryNames; ++i) {
    const int fd = ::open((names + "name-" + std::to_string(i) + ".txt").c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) ::close(fd);
  }

  const int fd = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
  kiro::LogReader reader;
  kiro::TitleStore store;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !reader.openReadBuffer(fd) || !kiro::scanLog(reader, store) ||
      store.fullCount() < markedMessages) {
    std::fputs("copy_bench: the log cannot be scanned, or holds fewer than 10,000 messages\n", stderr);
    return 2;
  }
  const std::uint32_t step = store.fullCount() / markedMessages;
  const Ranges ranges = markedRanges(store, static_cast<std::uint64_t>(st.st_size), step);
  std::uint64_t bytes = 0;
  for (const auto& [from, to] : ranges) bytes += to - from;

  kiro::HeadlessDisplay display;
  std::vector<double> copies, readers, preads, dialogs, listings;
  int status = 0;
  for (int round = 0; round <= runs && status == 0; ++round) {
    for (int turn = 0; turn < 5 && status == 0; ++turn) {
      const int which = (turn + round) % 5;
      double ms = -1;
      switch (which) {
        case 0: ms = timeCopy(reader, store, ranges, step, target); break;
        case 1: ms = timeReader(reader, ranges); break;
        case 2: ms = timePread(fd, ranges); break;
        case 3: ms = timeDialog(names); break;
        default: ms = timeListing(names); break;
      }
      if (ms < 0) status = 2;
      std::vector<double>* into[] = {&copies, &readers, &preads, &dialogs, &listings};
      if (round > 0) into[which]->push_back(ms);
    }
  }
  reader.closeReadBuffer();
  ::close(fd);
  kirobench::runCommand({"rm", "-rf", dir});
  if (status != 0) {
    std::fputs("copy_bench: a run failed\n", stderr);
    return status;
  }
  std::fprintf(stderr, "copy_bench: %zu messages, %.1f MB of the log\n", ranges.size(),
               static_cast<double>(bytes) / 1e6);
  const std::string size = std::to_string(static_cast<long long>((st.st_size + 524288) / 1048576)) + " MiB";
  const double copy = kirobench::median(copies);
  kirobench::timeRow("Copy of 10,000 marked messages, " + size + ", against one pread of each", copy,
                     kirobench::median(preads), 2.0);
  kirobench::shownRow("Copy of 10,000 marked messages, " + size + ", against reading them through the log reader", copy,
                      kirobench::median(readers));
  kirobench::limitRow("output-file dialog on 10,000 names, against a plain listing", kirobench::median(dialogs),
                      kirobench::median(listings), 100);
  return 0;
}

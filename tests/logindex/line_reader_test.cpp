#include "logindex/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace kiro {
namespace {

constexpr std::size_t chunk = LogReader::chunkSize;

struct Line {
  std::uint32_t start;
  std::string bytes;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
  return os << "{" << l.start << ", " << l.bytes.size() << " bytes}";
}

// A log file on disk with the reader open on it.
class OpenLog {
 public:
  explicit OpenLog(const std::string& bytes, int flags = O_RDONLY) {
    path_ = dir_.write("log", bytes);
    fd_ = ::open(path_.c_str(), flags);
    status_ = reader.openReadBuffer(fd_);
  }
  ~OpenLog() {
    reader.closeReadBuffer();
    ::close(fd_);
  }
  const Status& status() const { return status_; }
  const std::string& path() const { return path_; }

  // The next line's bytes (empty at the end).
  ReadStatus read(std::string& bytes) {
    LineView v;
    ReadStatus st = reader.readLineView(v);
    bytes.assign(v.data, v.length);
    return st;
  }

  // Every line up to the first status that is not a line.
  std::vector<Line> readAll(ReadStatus* last = nullptr) {
    std::vector<Line> lines;
    for (;;) {
      std::string bytes;
      ReadStatus st = read(bytes);
      if (st != ReadStatus::Line) {
        if (last) *last = st;
        return lines;
      }
      EXPECT_EQ(bytes.size(), reader.lineLength());
      lines.push_back({reader.lineStart(), bytes});
    }
  }

  LogReader reader;

 private:
  test::TempDir dir_;
  std::string path_;
  int fd_ = -1;
  Status status_;
};

// Lines of `n` bytes each ("x...x\r\n") making up `total` bytes.
std::string linesOf(std::size_t n, std::size_t total) {
  std::string line(n - 2, 'x');
  line += "\r\n";
  std::string s;
  while (s.size() + n <= total) s += line;
  return s;
}

// The lines of text made only of LF-ended lines, with their offsets.
std::vector<Line> plainLines(const std::string& s, std::vector<Line> more = {}) {
  std::vector<Line> out;
  for (std::size_t at = 0; at < s.size();) {
    std::size_t lf = s.find('\n', at);
    out.push_back({static_cast<std::uint32_t>(at), s.substr(at, lf + 1 - at)});
    at = lf + 1;
  }
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

struct Case {
  const char* name;
  std::string file;
  std::vector<Line> lines;
  ReadStatus end;
};

TEST(LogReader, HandsOutLinesUpToTheEndMark) {
  std::string full = linesOf(64, chunk);  // 1008 lines, exactly one chunk
  ASSERT_EQ(full.size(), chunk);
  // Lines that end `back` bytes before the end of chunk 0.
  auto upTo = [&](std::size_t back) {
    std::string s = full.substr(0, chunk - 64);
    return s + std::string(64 - back - 2, 'y') + "\r\n";
  };
  std::string before = upTo(3);
  std::string crossing = before + "abcdef\r\nnext\r\n";
  std::string subAtChunkEnd = upTo(1);
  const std::vector<Case> cases = {
      {"empty file", "", {}, ReadStatus::EndOfLog},
      {"last line without CR LF", "one\r\ntwo", {{0, "one\r\n"}, {5, "two"}}, ReadStatus::EndOfLog},
      {"CR LF then the end mark", "one\r\n\x1A", {{0, "one\r\n"}}, ReadStatus::EndOfLog},
      {"end mark right after text", "one\x1A", {{0, "one"}}, ReadStatus::EndOfLog},
      // A run of 0x1A with more of the file after it is a line of its own;
      // only a run that ends the file ends the log.
      {"lone end mark inside the file", "one\r\n\x1Atwo\r\n", {{0, "one\r\n"}, {5, "\x1A"}, {6, "two\r\n"}},
       ReadStatus::EndOfLog},
      {"lone end mark ending a line", "one\x1Atwo\r\n", {{0, "one"}, {3, "\x1A"}, {4, "two\r\n"}}, ReadStatus::EndOfLog},
      {"double end mark inside the file", "one\r\n\x1A\x1Atwo\r\n",
       {{0, "one\r\n"}, {5, "\x1A\x1A"}, {7, "two\r\n"}}, ReadStatus::EndOfLog},
      {"a run of end marks ending the file", "one\r\n\x1A\x1A\x1A", {{0, "one\r\n"}}, ReadStatus::EndOfLog},
      {"CR alone is no line end", "a\rb\r\n", {{0, "a\rb\r\n"}}, ReadStatus::EndOfLog},
      {"LF alone ends a line", "a\nb\n\nc", {{0, "a\n"}, {2, "b\n"}, {4, "\n"}, {5, "c"}}, ReadStatus::EndOfLog},
      {"NUL bytes are line bytes", std::string("a\0b\n", 4), {{0, std::string("a\0b\n", 4)}}, ReadStatus::EndOfLog},
      {"line across a chunk end", crossing,
       plainLines(before, {{chunk - 3, "abcdef\r\n"}, {chunk + 5, "next\r\n"}}), ReadStatus::EndOfLog},
      {"0x1A last in a chunk, text after", subAtChunkEnd + "\x1A" + "more\r\n",
       plainLines(subAtChunkEnd, {{chunk - 1, "\x1A"}, {chunk, "more\r\n"}}), ReadStatus::EndOfLog},
      {"a run of 0x1A across a chunk end, text after", subAtChunkEnd + "\x1A\x1A" + "more\r\n",
       plainLines(subAtChunkEnd, {{chunk - 1, "\x1A\x1A"}, {chunk + 1, "more\r\n"}}), ReadStatus::EndOfLog},
      {"a run of 0x1A across a chunk end and to the end of the file", subAtChunkEnd + "\x1A\x1A\x1A",
       plainLines(subAtChunkEnd), ReadStatus::EndOfLog},
      {"0x1A last in a chunk and the file", subAtChunkEnd + "\x1A", plainLines(subAtChunkEnd), ReadStatus::EndOfLog},
      {"a line of 10,000 bytes", "ok\n" + std::string(9998, 'x') + "\r\n" + "end",
       {{0, "ok\n"}, {3, std::string(9998, 'x') + "\r\n"}, {10003, "end"}}, ReadStatus::EndOfLog},
      {"a line longer than the window, ended by 0x1A", std::string(3 * chunk, 'x') + "\x1Amore",
       {{0, std::string(3 * chunk, 'x')}, {3 * chunk, "\x1A"}, {3 * chunk + 1, "more"}}, ReadStatus::EndOfLog},
      {"an unended line running to the end of a later chunk", std::string(2 * chunk, 'x'),
       {{0, std::string(2 * chunk, 'x')}}, ReadStatus::EndOfLog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLog log(c.file);
    ASSERT_TRUE(log.status().has_value());
    ReadStatus end{};
    EXPECT_EQ(log.readAll(&end), c.lines);
    EXPECT_EQ(end, c.end);
    std::string bytes;
    EXPECT_EQ(log.read(bytes), c.end) << "the end repeats until a seek";
    EXPECT_EQ(log.reader.lineStart(), c.file.find_last_not_of('\x1A') + 1) << "the end stands at the end mark";
  }
  OpenLog log(full);
  ReadStatus end{};
  auto lines = log.readAll(&end);
  EXPECT_EQ(lines.size(), chunk / 64);
  EXPECT_EQ(end, ReadStatus::EndOfLog);
  EXPECT_EQ(log.reader.fillCount(), 1u) << "the read of chunk 0 shows already that nothing follows it";
  EXPECT_EQ(log.reader.lineStart(), chunk);
}

// Every read of the file, as the reader's fill observer sees it.
class ReadRecorder final : public FillObserver {
 public:
  void chunkFilled(std::uint64_t offset, const std::uint8_t*, std::size_t length) override {
    reads.emplace_back(offset, length);
  }
  std::vector<std::pair<std::uint64_t, std::size_t>> reads;
};

// A seek into the bytes the window holds reads nothing; any other seek
// reads from its offset on, a little: the chunk's bytes before it are not
// read, nor the rest of the chunk until lines are asked for.
TEST(LogReader, SeeksReadOnlyWhatTheWindowLacks) {
  const std::size_t first = LogReader::firstReadBytes;
  std::string file = linesOf(100, 3 * chunk);
  OpenLog log(file);
  ReadRecorder recorder;
  log.reader.observeFills(&recorder);
  std::string bytes;
  ASSERT_EQ(log.reader.fillCount(), 1u);
  log.reader.seekTo(500);
  EXPECT_EQ(log.reader.lineStart(), 500u);
  EXPECT_EQ(log.reader.lineLength(), 0u);
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(log.reader.lineStart(), 500u);
  EXPECT_EQ(bytes, file.substr(500, 100));
  EXPECT_TRUE(recorder.reads.empty()) << "chunk 0 was read whole at the open";

  log.reader.seekTo(130000);  // a line start in chunk 2
  EXPECT_EQ(log.reader.windowChunk(), 2u);
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, file.substr(130000, 100));
  // The last whole line the first read holds, and the one across its end,
  // which reads on behind it.
  const std::uint32_t last = 130000 + (first / 100 - 1) * 100;
  log.reader.seekTo(last);
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, file.substr(last, 100));
  using Reads = std::vector<std::pair<std::uint64_t, std::size_t>>;
  EXPECT_EQ(recorder.reads, (Reads{{130000, first}}));
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, file.substr(last + 100, 100));
  EXPECT_EQ(recorder.reads, (Reads{{130000, first}, {130000 + first, 2 * first}}));

  // A little way behind the held bytes: read on from their end, the reads
  // still growing.
  const std::uint32_t heldEnd = 130000 + 3 * first;
  const std::uint32_t near = (heldEnd + 400 + 99) / 100 * 100;  // a line start
  log.reader.seekTo(near);
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, file.substr(near, 100));
  EXPECT_EQ(recorder.reads.back(), (std::pair<std::uint64_t, std::size_t>{heldEnd, near - heldEnd + 4 * first}));

  // Before the held bytes of the same chunk, and in chunk 0 again.
  recorder.reads.clear();
  const std::uint32_t before = 129100;  // the first line start in chunk 2
  log.reader.seekTo(before);
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, file.substr(before, 100));
  log.reader.seekTo(0);
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, file.substr(0, 100));
  EXPECT_EQ(recorder.reads, (Reads{{before, first}, {0, first}}));

  // A caller that knows how much it will read has that much read afresh;
  // at least 64 bytes, and no more than the chunk (here the file) holds.
  recorder.reads.clear();
  log.reader.seekTo(70000, 300);
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, file.substr(70000, 100));
  log.reader.seekTo(66000, 0);
  log.reader.seekTo(2 * chunk + 100, 500000);
  EXPECT_EQ(recorder.reads, (Reads{{70000, 300}, {66000, 64}, {2 * chunk + 100, file.size() - (2 * chunk + 100)}}));
  log.reader.observeFills(nullptr);
}

// After a seek the window grows a read at a time: every reading from a line
// start gives the lines, offsets and end of reading the file from its
// start, whatever falls on the end of a read (a line end, a line, a run of
// 0x1A, the end of the file), and the reads follow each other with no byte
// read twice, so that an observer of the reads sees each byte once. Seeks
// that skip lines (reading on behind the held bytes, or afresh further on)
// give the same lines too, and so do seeks handed the bytes of their read
// made ahead.
TEST(LogReader, ReadsAfterASeekAsFromTheStart) {
  const std::size_t first = LogReader::firstReadBytes;
  // `n` bytes of text lines ending in CR LF (n > 40).
  auto text = [](std::size_t n) {
    std::string s;
    while (n - s.size() > 80) s += std::string(38, 't') + "\r\n";
    return s + std::string(n - s.size() - 2, 'u') + "\r\n";
  };
  std::string mixed;
  for (int i = 0; mixed.size() < 3 * chunk; ++i) {
    switch (i % 6) {
      case 0: mixed += std::string(static_cast<std::size_t>(i * 37 % 700), 'm') + "\r\n"; break;
      case 1: mixed += std::string(static_cast<std::size_t>(i % 5 + 1), '\x1A'); break;
      case 2: mixed += "lf alone\n"; break;
      case 3: mixed += i % 25 == 3 ? std::string(9000, 'w') + "\r\n" : "short\r\n"; break;
      case 4: mixed += "cut by an end mark\x1A"; break;
      default: mixed += text(static_cast<std::size_t>(200 + i % 300));
    }
  }
  struct SeekCase {
    const char* name;
    std::string file;
    std::size_t from = 0, to = SIZE_MAX;  // the line starts in [from, to) are sought to,
    std::size_t every = 1;                // every one of them or every n-th
  };
  const std::vector<SeekCase> cases = {
      {"a line ending on the first read's last byte", "a\r\n" + text(first) + "next\r\n", 3, 4},
      {"a line across the first read's end", "a\r\n" + text(first - 3) + "across\r\n", 3, 4},
      {"a run of 0x1A across the first read's end", "a\r\n" + text(first - 2) + "\x1A\x1A\x1A\x1A" + "more\r\n", 3, 4},
      {"a run of 0x1A ending the file at the first read's end", "a\r\n" + text(first - 2) + "\x1A\x1A", 3, 4},
      {"an unended line ending the file at the first read's end", "a\r\n" + text(first - 5) + "end", 3, 4},
      {"the file ending one byte past the first read", "a\r\n" + text(first) + "z", 3, 4},
      {"a line longer than a chunk from the middle of one", text(1000) + std::string(100000, 'x') + "\r\nend\r\n",
       0, 1001},
      {"a chunk's end reached by reading on", text(2 * chunk) + "last\r\n", chunk - 100, chunk},
      {"mixed lines, every seventh line start", mixed, 0, SIZE_MAX, 7},
  };
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLog log(c.file);
    ReadStatus end{};
    const std::vector<Line> all = log.readAll(&end);
    ASSERT_EQ(end, ReadStatus::EndOfLog);
    ReadRecorder recorder;
    log.reader.observeFills(&recorder);
    std::size_t sought = 0;
    for (const Line& from : all) {
      const std::uint32_t at = from.start;
      if (at < c.from || at >= c.to || (&from - all.data()) % c.every != 0) continue;
      ++sought;
      SCOPED_TRACE(at);
      // Away from every held byte first, so that the seek reads; with no
      // size said, and with sizes too small and too large.
      log.reader.seekTo(0xFFFFFFF0u);
      recorder.reads.clear();
      const std::uint32_t expect = std::array<std::uint32_t, 4>{0, 1, 300, 70000}[sought % 4];
      if (expect == 0) {
        log.reader.seekTo(at);
      } else if (sought % 3 == 0) {
        // The same read made ahead, as by another thread, and handed over.
        std::vector<std::uint8_t> ahead(LogReader::readAheadBytes(expect));
        const std::size_t got = log.reader.readAhead(at, expect, ahead.data());
        EXPECT_TRUE(recorder.reads.empty()) << "reading ahead leaves the window as it is";
        log.reader.seekTo(at, expect, ahead.data(), got);
      } else {
        log.reader.seekTo(at, expect);
      }
      for (const Line* want = &from; want != all.data() + all.size(); ++want) {
        LineView v;
        ASSERT_EQ(log.reader.readLineView(v), ReadStatus::Line);
        ASSERT_EQ(log.reader.lineStart(), want->start);
        ASSERT_EQ(v.view(), want->bytes);
      }
      LineView v;
      EXPECT_EQ(log.reader.readLineView(v), ReadStatus::EndOfLog);
      std::uint64_t next = at;
      for (auto [offset, length] : recorder.reads) {
        EXPECT_EQ(offset, next);
        next = offset + length;
      }
      EXPECT_EQ(next, c.file.size());
    }
    EXPECT_GT(sought, 0u);
    log.reader.observeFills(nullptr);
    for (std::size_t skip : {2, 9, 60}) {
      SCOPED_TRACE(skip);
      log.reader.seekTo(0xFFFFFFF0u);
      for (std::size_t k = 0; k < all.size(); k += skip) {
        log.reader.seekTo(all[k].start);
        std::string bytes;
        ASSERT_EQ(log.read(bytes), ReadStatus::Line) << k;
        ASSERT_EQ((Line{log.reader.lineStart(), bytes}), all[k]);
      }
    }
  }
}

TEST(LogReader, SeekClearsTheEnd) {
  std::string file = "one\r\n" + std::string(5000, 'x') + "\r\nlast\r\n\x1A";
  OpenLog log(file);
  std::string bytes;
  log.reader.seekTo(5007);
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, "last\r\n");
  EXPECT_EQ(log.read(bytes), ReadStatus::EndOfLog);
  EXPECT_EQ(log.read(bytes), ReadStatus::EndOfLog);
  EXPECT_EQ(bytes, "");
  log.reader.seekTo(0);
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, "one\r\n");
  log.reader.seekTo(20000);  // past the end of the file
  EXPECT_EQ(log.read(bytes), ReadStatus::EndOfLog);
}

// What a capture program left after an old end mark is read, and can be
// sought to like any other line.
TEST(LogReader, ReadsOnPastAnEndMarkWithDataAfterIt) {
  OpenLog log("one\r\n\x1Atwo\r\nthree\r\n");
  EXPECT_EQ(log.readAll().size(), 4u);
  std::string bytes;
  log.reader.seekTo(11);
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, "three\r\n");
  log.reader.seekTo(5);
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, "\x1A");
  ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  EXPECT_EQ(bytes, "two\r\n");
}

// Passing over unwanted lines gives the wanted ones with the offsets and
// line counts of reading every line, with either vector width, and with a
// filter that the half-byte tables cannot hold (two next bytes for the
// same low half).
TEST(LogReader, PassesOverUnwantedLinesAsIfReadingEach) {
  LineFilter exact;
  exact.set('#', LineFilter::Any);
  exact.set(0x82, LineFilter::Second, 0x6E);
  LineFilter inexact = exact;
  inexact.set(0x92, LineFilter::Second, 0x40);
  ASSERT_TRUE(exact.nibblesExact);
  ASSERT_FALSE(inexact.nibblesExact);
  std::string file;
  for (int i = 0; file.size() < 3 * chunk; ++i) {
    switch (i % 7) {
      case 0: file += "#" + std::to_string(i) + "\r\n"; break;
      case 1: file += "\x82\x6E wanted\r\n"; break;
      case 2: file += "\x82\x6F not wanted\r\n"; break;
      case 3: file += std::string(static_cast<std::size_t>(i % 97), 'x') + "\r\n"; break;
      case 4: file += i % 5 == 0 ? std::string(4000, 'y') + "\n" : "\n"; break;
      case 5: file += i % 11 == 0 ? std::string(70000, 'w') + "\r\n" : "\x1A\x1A\r\n"; break;
      default:
        file += i % 3 == 0 ? "a \x1A" "#after a mid-line end mark\r\n" : "plain line " + std::to_string(i) + "\r\n";
    }
  }
  file += std::string(5000, 'z') + "\r\n#after the long line\r\n\x1A";
  OpenLog log(file);
  ReadStatus end{};
  std::vector<Line> all = log.readAll(&end);
  ASSERT_EQ(end, ReadStatus::EndOfLog);
  ASSERT_EQ(all.back().bytes, "#after the long line\r\n");
  for (auto [narrow, filter] : {std::pair{true, exact}, std::pair{false, exact}, std::pair{false, inexact}}) {
    SCOPED_TRACE(narrow ? "narrow" : filter.nibblesExact ? "wide" : "wide, inexact tables");
    auto isWanted = [&](const std::string& b) {
      auto f = static_cast<std::uint8_t>(b[0]);
      return filter.want[f] == LineFilter::Any || (filter.want[f] == LineFilter::Second && b.size() > 1 &&
                                                   static_cast<std::uint8_t>(b[1]) == filter.second[f]);
    };
    LogReader::useNarrowVectorsOnly(narrow);
    log.reader.seekTo(0);
    std::uint32_t index = 0;
    for (;;) {
      LineView v;
      std::uint32_t passed = 0;
      ReadStatus st = log.reader.readWantedLineView(v, filter, passed);
      for (std::uint32_t k = 0; k < passed; ++k) ASSERT_FALSE(isWanted(all[index + k].bytes)) << index + k;
      index += passed;
      if (st != ReadStatus::Line) {
        EXPECT_EQ(st, ReadStatus::EndOfLog);
        break;
      }
      ASSERT_LT(index, all.size());
      EXPECT_EQ((Line{log.reader.lineStart(), std::string(v.data, v.length)}), all[index]);
      ++index;
    }
    EXPECT_EQ(index, all.size());
  }
  LogReader::useNarrowVectorsOnly(false);
}

// Reading ahead on a thread hands out the same lines and offsets, and
// shows the same reads in the same order, as reading without it: around
// chunk ends, at the file's end, and after seeks back and forth.
TEST(LogReader, ReadingAheadChangesNothingSeen) {
  std::string mixed;
  for (int i = 0; mixed.size() < 5 * chunk; ++i) {
    switch (i % 5) {
      case 0: mixed += std::string(static_cast<std::size_t>(i * 37 % 900), 'm') + "\r\n"; break;
      case 1: mixed += std::string(static_cast<std::size_t>(i % 5 + 1), '\x1A'); break;
      case 2: mixed += i % 40 == 2 ? std::string(2 * chunk + 10, 'w') + "\r\n" : "lf alone\n"; break;
      case 3: mixed += "cut by an end mark\x1A"; break;
      default: mixed += "short\r\n";
    }
  }
  const std::string marksAcross = linesOf(96, 2 * chunk - 96) + std::string(86, 'x') + "\r\n" + std::string(20, '\x1A');
  const std::vector<std::pair<const char*, std::string>> files = {
      {"mixed lines, some longer than two chunks", mixed},
      {"a file of whole chunks", linesOf(96, 3 * chunk)},
      {"a file one byte past a chunk", linesOf(96, 2 * chunk) + "z"},
      {"an end mark across a chunk's end", marksAcross},
      {"one chunk or less", linesOf(100, chunk)},
  };
  struct Seen {
    std::vector<Line> lines;
    std::vector<std::string> reads;  // offset and bytes of each fill
    std::uint64_t fills = 0;
    bool operator==(const Seen&) const = default;
  };
  class Bytes final : public FillObserver {
   public:
    explicit Bytes(std::vector<std::string>& out) : out_(out) {}
    void chunkFilled(std::uint64_t offset, const std::uint8_t* data, std::size_t length) override {
      out_.push_back(std::to_string(offset) + ":" + std::string(reinterpret_cast<const char*>(data), length));
    }
   private:
    std::vector<std::string>& out_;
  };
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    auto read = [&](bool ahead) {
      Seen seen;
      OpenLog log(file);
      Bytes bytes(seen.reads);
      log.reader.observeFills(&bytes);
      log.reader.seekTo(0);
      if (ahead) log.reader.beginReadingAhead();
      auto take = [&] {
        ReadStatus end{};
        for (const Line& l : log.readAll(&end)) seen.lines.push_back(l);
        EXPECT_EQ(end, ReadStatus::EndOfLog);
      };
      take();
      log.reader.seekTo(static_cast<std::uint32_t>(file.size() / 2));
      take();
      log.reader.seekTo(0);
      take();
      seen.fills = log.reader.fillCount();
      log.reader.endReadingAhead();
      log.reader.observeFills(nullptr);
      return seen;
    };
    const Seen plain = read(false);
    const Seen ahead = read(true);
    EXPECT_EQ(ahead.lines, plain.lines);
    EXPECT_EQ(ahead.reads, plain.reads);
    EXPECT_EQ(ahead.fills, plain.fills);
  }
}

// A chunk read ahead where the file ended is read again when it is
// reached: what was appended meanwhile is read as without reading ahead.
TEST(LogReader, ReadingAheadSeesALogGrowing) {
  const std::string first = linesOf(96, 2 * chunk) + "tail\r\n";
  const std::string more = linesOf(100, 2 * chunk);
  OpenLog log(first);
  log.reader.beginReadingAhead();
  std::string bytes;
  while (log.reader.lineStart() < chunk) ASSERT_EQ(log.read(bytes), ReadStatus::Line);
  // Chunk 2 has been asked for, and is read by now: its 6 bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int out = ::open(log.path().c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(out, 0);
  ASSERT_EQ(::write(out, more.data(), more.size()), static_cast<ssize_t>(more.size()));
  ::close(out);
  const std::vector<Line> lines = log.readAll();
  const std::vector<Line> all = plainLines(first + more);
  ASSERT_FALSE(lines.empty());
  const auto from = std::find(all.begin(), all.end(), lines.front());
  ASSERT_NE(from, all.end());
  EXPECT_EQ(lines, std::vector<Line>(from, all.end()));
  log.reader.endReadingAhead();
}

TEST(LogReader, ReadErrorCountsAsTheEnd) {
  OpenLog log("one\r\n", O_WRONLY);  // every read fails
  ASSERT_TRUE(log.status().has_value());
  ReadStatus end{};
  EXPECT_TRUE(log.readAll(&end).empty());
  EXPECT_EQ(end, ReadStatus::EndOfLog);
}

TEST(LogReader, RefusesALogOf4GiB) {
  test::TempDir dir;
  std::string path = dir.file("big");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  LogReader reader;
  for (auto [size, refused] : {std::pair{(off_t{1} << 32) - 1, false}, std::pair{off_t{1} << 32, true}}) {
    if (::ftruncate(fd, size) != 0) GTEST_SKIP() << "no sparse file of 4 GiB here";
    Status st = reader.openReadBuffer(fd);
    EXPECT_EQ(!st.has_value(), refused) << size;
    if (refused) {
      EXPECT_EQ(st.error().code, ErrorCode::TooLarge);
      EXPECT_FALSE(reader.isOpen());
    }
  }
  ::close(fd);
}

}  // namespace
}  // namespace kiro

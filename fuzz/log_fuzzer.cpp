// Any bytes as a log. The reader must hand out exactly the lines of a
// plain whole-file reading (directly and passing over the lines the scanner
// does not want, wherever a 64512-byte chunk happens to end), and a seek
// back to a line start must read that line again. The scan built on this
// reader is held against the plain scan by the scan fuzzer.
//
// Input: byte 0 places the rest at the start of the file (< 0x80) or right
// before the end of the first chunk (>= 0x80); bit 0x40 of the last byte
// restricts the reader's pass to 16-byte vectors, and the last byte picks
// the line read again after a seek.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "logindex/line_classifier.h"
#include "logindex/line_reader.h"

using namespace kiro;
using kiro::fuzz::PlacedLog;

namespace {

struct Span {
  std::uint32_t start;
  std::uint32_t length;
};

// The lines of `f` without any window: up to an LF, or up to a 0x1A, or to
// the end of the file, of any length. A run of 0x1A at the start of a line
// is a line of its own when more of the file follows it, else the end.
void wholeFileLines(const std::string& f, std::vector<Span>& lines) {
  lines.clear();
  const std::size_t size = f.size();
  for (std::size_t s = 0; s < size;) {
    std::size_t e = s;
    if (f[s] == '\x1A') {
      while (e < size && f[e] == '\x1A') ++e;
      if (e == size) return;
    } else {
      const void* lf = std::memchr(f.data() + s, '\n', size - s);
      e = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - f.data()) + 1 : size;
      if (const void* mark = std::memchr(f.data() + s, '\x1A', e - s))
        e = static_cast<std::size_t>(static_cast<const char*>(mark) - f.data());
    }
    lines.push_back({static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(e - s)});
    s = e;
  }
}

bool sameBytes(const std::string& f, const Span& l, const char* data, std::uint32_t length) {
  return length == l.length && fuzz::equalBytes(f.data() + l.start, data, length);
}

// Reads from line `from` of `want` on (the reader is positioned at its
// start) and checks each line and the end.
void checkLines(LogReader& r, const std::string& f, const std::vector<Span>& want, std::size_t from) {
  for (std::size_t i = from;; ++i) {
    LineView v;
    const ReadStatus st = r.readLineView(v);
    if (st != ReadStatus::Line) {
      FUZZ_CHECK(i == want.size() && st == ReadStatus::EndOfLog);
      // The end stays the end until the next seek.
      FUZZ_CHECK(r.readLineView(v) == st);
      return;
    }
    FUZZ_CHECK(i < want.size() && r.lineStart() == want[i].start && v.length == r.lineLength() &&
               sameBytes(f, want[i], v.data, v.length));
  }
}

bool wanted(const LineFilter& filter, const char* b, std::uint32_t n) {
  auto first = static_cast<std::uint8_t>(b[0]);
  return filter.want[first] == LineFilter::Any ||
         (filter.want[first] == LineFilter::Second && n > 1 && static_cast<std::uint8_t>(b[1]) == filter.second[first]);
}

// Passing over the lines the scanner does not want: every line handed out
// is the right line at the right count, and no wanted one is missed.
void checkWantedPass(LogReader& r, const std::string& f, const std::vector<Span>& want, std::size_t from) {
  const LineFilter& filter = headerCandidates();
  r.seekTo(from < want.size() ? want[from].start : 0);
  std::size_t index = from;
  for (;;) {
    LineView v;
    std::uint32_t passed = 0;
    ReadStatus st = r.readWantedLineView(v, filter, passed);
    for (std::uint32_t k = 0; k < passed; ++k) {
      FUZZ_CHECK(index + k < want.size());
      const Span& l = want[index + k];
      FUZZ_CHECK(!wanted(filter, f.data() + l.start, l.length));
    }
    index += passed;
    if (st != ReadStatus::Line) {
      FUZZ_CHECK(st == ReadStatus::EndOfLog && index == want.size());
      return;
    }
    FUZZ_CHECK(index < want.size() && want[index].start == r.lineStart() && sameBytes(f, want[index], v.data, v.length));
    ++index;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static PlacedLog log;
  fuzz::placeLog(data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), log);
  const std::string& file = log.file;
  // A file for the inputs placed behind filler and one for the others:
  // each keeps the filler, or the lack of it, from one input to the next.
  static fuzz::MemFile files[2];
  fuzz::MemFile& mem = files[log.inputAt > 0 ? 1 : 0];
  mem.set(file);

  static std::vector<Span> want;
  wholeFileLines(file, want);

  // One reader for the run: opened again on each input, it keeps its window.
  static LogReader reader;
  LogReader::useNarrowVectorsOnly((data[size - 1] & 0x40) != 0);
  FUZZ_CHECK(reader.openReadBuffer(mem.fd()).has_value());
  // Behind filler, the readings start at its last line, which ends where
  // the input begins: the filler would cost more than everything else, and
  // the scan fuzzer reads through it anyway.
  const std::size_t from = log.fillerLines > 0 ? log.fillerLines - 1 : 0;
  reader.seekTo(from < want.size() ? want[from].start : 0);
  checkLines(reader, file, want, from);
  checkWantedPass(reader, file, want, from);
  // A seek back to any line start reads that line again.
  if (!want.empty()) {
    const Span& l = want[data[size - 1] % want.size()];
    reader.seekTo(l.start);
    LineView v;
    FUZZ_CHECK(reader.readLineView(v) == ReadStatus::Line && sameBytes(file, l, v.data, v.length));
  }
  return 0;
}

// Any bytes as a log: the reader must hand out exactly the lines a plain
// whole-file reading gives (wherever a 64512-byte chunk happens to end), and the scanner must build a well-formed index or
// report nothing found, never reading outside a buffer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/message_lines.h"

using namespace kiro;

namespace {

struct Line {
  std::uint32_t start;
  std::string bytes;
};

void check(bool ok) {
  if (!ok) std::abort();
}

// The lines of `f` without any window: up to an LF, or up to a 0x1A, or to
// the end of the file. A run of 0x1A at the start of a line is a line of
// its own when more of the file follows it, else the end.
std::vector<Line> wholeFileLines(const std::string& f) {
  std::vector<Line> lines;
  std::size_t s = 0;
  while (s < f.size()) {
    std::size_t j = s;
    if (f[s] == '\x1A') {
      while (j < f.size() && f[j] == '\x1A') ++j;
      if (j == f.size()) break;
    } else {
      while (j < f.size() && f[j] != '\x1A' && f[j++] != '\n') {
      }
    }
    lines.push_back({static_cast<std::uint32_t>(s), f.substr(s, j - s)});
    s = j;
  }
  return lines;
}

std::vector<Line> readerLines(LogReader& r, ReadStatus& end) {
  std::vector<Line> lines;
  for (;;) {
    LineView v;
    ReadStatus st = r.readLineView(v);
    if (st != ReadStatus::Line) {
      end = st;
      return lines;
    }
    check(v.length == r.lineLength());
    lines.push_back({r.lineStart(), std::string(v.data, v.length)});
  }
}

bool same(const std::vector<Line>& a, const std::vector<Line>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].start != b[i].start || a[i].bytes != b[i].bytes) return false;
  return true;
}

bool terminatedWithin(const char* field, std::size_t size) { return std::memchr(field, '\0', size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte places the rest near the end of the first chunk (or at
  // the start of the file), so that lines and end marks straddle it.
  std::string file;
  if (data[0] & 0x80) {
    std::size_t back = (data[0] & 0x7F) * 3 + 1;
    std::string filler(62, 'f');
    filler += "\r\n";
    while (file.size() + filler.size() <= LogReader::chunkSize - back) file += filler;
    file.append(LogReader::chunkSize - back - file.size(), 'g');
    file += "\r\n";
  }
  file.append(reinterpret_cast<const char*>(data + 1), size - 1);

  // One file for the whole run, cut to each input.
  static int fd = ::memfd_create("log", 0);
  if (fd < 0) return 0;
  check(::ftruncate(fd, 0) == 0);
  check(::pwrite(fd, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()));

  LogReader reader;
  LogReader::useNarrowVectorsOnly((data[size - 1] & 0x40) != 0);
  check(reader.openReadBuffer(fd).has_value());
  const ReadStatus wantEnd = ReadStatus::EndOfLog;
  ReadStatus viewEnd{};
  std::vector<Line> want = wholeFileLines(file);
  std::vector<Line> byView = readerLines(reader, viewEnd);
  check(same(byView, want) && viewEnd == wantEnd);
  // Passing over the lines the scanner does not want: every line handed
  // out is the right line at the right count, and no wanted one is missed.
  reader.seekTo(0);
  {
    const LineFilter& filter = headerCandidates();
    auto wanted = [&](const std::string& b) {
      auto f = static_cast<std::uint8_t>(b[0]);
      return filter.want[f] == LineFilter::Any ||
             (filter.want[f] == LineFilter::Second && b.size() > 1 && static_cast<std::uint8_t>(b[1]) == filter.second[f]);
    };
    std::uint32_t index = 0;
    LineView v;
    ReadStatus st;
    for (;;) {
      std::uint32_t passed = 0;
      st = reader.readWantedLineView(v, filter, passed);
      for (std::uint32_t k = 0; k < passed; ++k) check(index + k < want.size() && !wanted(want[index + k].bytes));
      index += passed;
      if (st != ReadStatus::Line) break;
      check(index < want.size() && want[index].start == reader.lineStart() &&
            want[index].bytes == std::string(v.data, v.length));
      ++index;
    }
    check(st == wantEnd && index == want.size());
  }
  // A seek back to any line start reads that line again.
  if (!want.empty()) {
    const Line& l = want[data[size - 1] % want.size()];
    reader.seekTo(l.start);
    LineView v;
    check(reader.readLineView(v) == ReadStatus::Line && std::string(v.data, v.length) == l.bytes);
  }

  TitleStore store;
  Status st = scanLog(reader, store);
  if (!st) {
    check(st.error().code == ErrorCode::NothingFound && !store.exists());
  } else {
    for (std::uint32_t i = 0; i < store.fullCount(); ++i) {
      const TitleRecord& r = store.recordAt(i);
      check(r.serial == i && r.logOffset < file.size() + 1 && r.lineNumber >= 1);
      check(terminatedWithin(r.authorId, sizeof r.authorId) && terminatedWithin(r.postDate, sizeof r.postDate) &&
            terminatedWithin(r.titleLine, sizeof r.titleLine));
      check(std::strpbrk(r.titleLine, "\r\n") == nullptr);
      // Walk the message from its first line and from its header: the
      // lines follow each other, only the last may end it, and a walk
      // from the header hands out its header first.
      for (MessageLines::From from : {MessageLines::From::FirstLine, MessageLines::From::Header}) {
        const bool atHeader = from == MessageLines::From::Header;
        const std::uint32_t start = atHeader ? store.headerOffset(r) : r.logOffset;
        MessageLines walk(reader, r.lineKind(), start, from);
        MessageLine l;
        std::uint32_t at = start;
        bool ended = false;
        for (int n = 0; n < 200 && walk.next(l); ++n) {
          check(!ended && l.offset == at && l.line.length > 0);
          check((l.role == LineRole::Header) == (n == 0 && (atHeader || (r.lineKind() != LineKind::OslList &&
                                                                         r.lineKind() != LineKind::Notice))));
          at += l.line.length;
          ended = isTerminator(l.role);
        }
        check(!ended || !walk.next(l));
      }
    }
  }
  reader.closeReadBuffer();
  return 0;
}

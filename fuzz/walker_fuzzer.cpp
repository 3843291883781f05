// The message walker. Any bytes are scanned as a log; every record's walk,
// from its first line and from its header, must hand out consecutive lines
// that stop at the next record's header at the latest. Then the walker is
// held against a plain reading through the user that depends on the most
// roles: the copy of the log without its deleted and cut messages. Some
// records are flagged, and the copy (walking each dropped message) must
// give exactly what the plain reading of the drop rules
// (tests/support/plain_rewrite.h) gives.
//
// Input: byte 0 places the log as the log fuzzer does; byte 1 chooses the
// records to drop: its low two bits the way (every record, about one in
// three by a generator seeded with the rest of the byte, every other one,
// or the kinds whose bit is set in the rest of the byte); every third
// dropped record is cut rather than deleted.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "logindex/line_classifier.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/message_lines.h"
#include "session/log_rewrite_copy.h"
#include "support/plain_rewrite.h"

using namespace kiro;

namespace {

// The kept ranges, gathered as the bytes of the file they name.
class StringSink : public ByteSink {
 public:
  explicit StringSink(const std::string& file) : file_(file) {}
  std::string out;

  Status keep(std::uint64_t from, std::uint64_t to) override {
    FUZZ_CHECK(from >= last_ && from < to && to <= file_.size());
    out.append(file_, from, to - from);
    last_ = to;
    return ok();
  }

 private:
  const std::string& file_;
  std::uint64_t last_ = 0;
};

int kindBit(LineKind k) {
  switch (k) {
    case LineKind::BoardMessage: return 0;
    case LineKind::LibraryEntry: return 1;
    case LineKind::LibraryFile: return 2;
    case LineKind::OslList: return 3;
    case LineKind::ProductNews: return 4;
    case LineKind::Mail: return 5;
    default: return 5;  // Notice shares the last bit with Mail
  }
}

bool dropped(std::uint8_t how, std::uint32_t i, LineKind kind, std::uint32_t& rng) {
  switch (how & 3) {
    case 0: return true;
    case 1:
      rng = rng * 1103515245u + 12345u;
      return (rng >> 16) % 3 == 0;
    case 2: return i % 2 == 0;
    default: return ((how >> 2) >> kindBit(kind) & 1) != 0;
  }
}

// Walks every record from its first line and from its header: the lines
// follow each other, only the last may end the message, a walk from the
// header hands out that header first, and no walk reads past the next
// record's header (which is where it must stop, if it gets that far).
void checkWalks(LogReader& reader, const TitleStore& store) {
  for (std::uint32_t i = 0; i < store.fullCount(); ++i) {
    const TitleRecord& r = store.recordAt(i);
    const std::uint32_t header = store.headerOffset(r);
    const std::uint64_t next = i + 1 < store.fullCount() ? store.headerOffset(store.recordAt(i + 1)) : ~0ull;
    FUZZ_CHECK(header <= r.logOffset && header < next);
    for (MessageLines::From from : {MessageLines::From::FirstLine, MessageLines::From::Header}) {
      const bool atHeader = from == MessageLines::From::Header;
      const std::uint32_t start = atHeader ? header : r.logOffset;
      MessageLines walk(reader, r.lineKind(), start, from);
      MessageLine l;
      std::uint32_t at = start;
      bool ended = false;
      for (int n = 0; n < 200 && walk.next(l); ++n) {
        FUZZ_CHECK(!ended && l.offset == at && l.line.length > 0);
        const bool headerRole = n == 0 && (atHeader || (r.lineKind() != LineKind::OslList && r.lineKind() != LineKind::Notice));
        FUZZ_CHECK((l.role == LineRole::Header) == headerRole);
        if (headerRole) {
          // The header is still one of its kind, read with the library-list
          // state the scan had there (what the rewrite relies on).
          ClassifierState state = ClassifierState::afterHeader(r.lineKind());
          LineClass c = classifyLine(l.line.data, l.line.length, state);
          FUZZ_CHECK(c.isHeader && c.kind == r.lineKind());
        }
        FUZZ_CHECK(l.offset < next || (l.offset == next && l.role == LineRole::NextHeader));
        at += l.line.length;
        ended = isTerminator(l.role);
      }
      FUZZ_CHECK(!ended || !walk.next(l));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static fuzz::PlacedLog log;
  fuzz::placeLog(data[0], std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), log);
  const std::string& file = log.file;
  static fuzz::MemFile mem;
  mem.set(file);

  LogReader reader;
  FUZZ_CHECK(reader.openReadBuffer(mem.fd()).has_value());
  TitleStore store;
  if (!scanLog(reader, store)) return 0;
  checkWalks(reader, store);

  test::PlainRewrite::Records records;
  std::uint32_t rng = data[1];
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < store.fullCount(); ++i) {
    TitleRecord& r = store.recordAt(i);
    const bool drop = dropped(data[1], i, r.lineKind(), rng);
    if (drop) r.flags |= (n++ % 3 == 2) ? FlagCut : FlagDeleted;
    records[store.headerOffset(r)] = test::PlainRewrite::Record{r.lineKind(), drop};
  }

  test::PlainRewrite plain(file, records);
  std::string tail;
  plain.run(tail);

  StringSink sink(file);
  Result<CopyResult> copied = copyWithoutDropped(reader, store, file.size(), sink);
  FUZZ_CHECK(copied.has_value());
  FUZZ_CHECK(copied->tailOffset <= file.size());
  sink.out.append(file, copied->tailOffset);
  FUZZ_CHECK(sink.out.size() == plain.kept.size() + tail.size());
  FUZZ_CHECK(fuzz::equalBytes(sink.out.data(), plain.kept.data(), plain.kept.size()));
  FUZZ_CHECK(fuzz::equalBytes(sink.out.data() + plain.kept.size(), tail.data(), tail.size()));
  FUZZ_CHECK(copied->droppedBytes == file.size() - sink.out.size());
  return 0;
}

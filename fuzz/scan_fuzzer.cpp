// Any bytes as a log. The scanner must build exactly the records of the
// plain scan (tests/support/plain_scan.h), field by field, or report
// nothing found and leave no store. The reader's lines themselves are held
// against a plain reading by the log fuzzer.
//
// Input: as the log fuzzer's. Byte 0 places the rest at the start of the
// file (< 0x80) or right before the end of the first chunk (>= 0x80); bit
// 0x40 of the last byte restricts the reader's pass to 16-byte vectors.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "support/plain_scan.h"

using namespace kiro;
using kiro::fuzz::PlacedLog;

namespace {

bool fieldIs(const char* field, std::size_t size, const std::string& want) {
  return want.size() < size && fuzz::equalBytes(field, want.data(), want.size()) && field[want.size()] == '\0';
}

// The scan against the plain one, record by record. The filler before a
// placed input holds no header and leaves the classifier as it was, so the
// plain scan of the input alone gives the records, shifted by the filler.
void checkRecords(const TitleStore& store, bool found, const PlacedLog& log) {
  static std::string input;
  static std::vector<test::plainscan::Record> want;
  input.assign(log.file, log.inputAt);
  test::plainscan::scan(input, want);
  FUZZ_CHECK(found == !want.empty());
  if (!found) return;
  FUZZ_CHECK(store.fullCount() == want.size());
  for (std::uint32_t i = 0; i < store.fullCount(); ++i) {
    const TitleRecord& g = store.recordAt(i);
    const test::plainscan::Record& w = want[i];
    FUZZ_CHECK(g.serial == i && g.kind == w.kind && g.flags == 0 && g.scopeMark == 0);
    FUZZ_CHECK(g.logOffset == w.logOffset + log.inputAt && g.lineNumber == w.lineNumber + log.fillerLines);
    FUZZ_CHECK(g.hasCommentRef == w.hasRef && g.commentTo == w.commentTo);
    FUZZ_CHECK(fieldIs(g.authorId, sizeof g.authorId, w.authorId));
    FUZZ_CHECK(fieldIs(g.postDate, sizeof g.postDate, w.postDate));
    FUZZ_CHECK(fieldIs(g.titleLine, sizeof g.titleLine, w.titleLine));
  }
  want.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static PlacedLog log;
  fuzz::placeLog(data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), log);
  // A file for the inputs placed behind filler and one for the others:
  // each keeps the filler, or the lack of it, from one input to the next.
  static fuzz::MemFile files[2];
  fuzz::MemFile& mem = files[log.inputAt > 0 ? 1 : 0];
  mem.set(log.file);

  // One reader for the run: opened again on each input, it keeps its
  // buffers.
  static LogReader reader;
  static TitleStore store;
  LogReader::useNarrowVectorsOnly((data[size - 1] & 0x40) != 0);
  FUZZ_CHECK(reader.openReadBuffer(mem.fd()).has_value());
  Status st = scanLog(reader, store);
  FUZZ_CHECK(st || (st.error().code == ErrorCode::NothingFound && !store.exists()));
  checkRecords(store, static_cast<bool>(st), log);
  // The input gives back what it took: one with more allocations than
  // frees is run again by libFuzzer's leak check.
  store.freeStore();
  return 0;
}

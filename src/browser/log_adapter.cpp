/*
 * Wraps line reading, seeking and classification in a few calls that work on a LogLine owned by
 * the caller.
 */
#include "browser/log_adapter.h"

#include "logindex/line_classifier.h"
#include "logindex/line_patterns.h"
#include "logindex/line_reader.h"
#include "logindex/title_record.h"

namespace kiro {

// Raising the reader's line size beyond LogLine's buffer stops the build here.
static_assert(sizeof(LogLine::bytes) >= LogReader::lineBufferSize);

bool nextLogLine(LogReader& reader, LogLine& line) {
  if (reader.readLine(line.bytes) != ReadStatus::Line) {
    // A failed read leaves an empty line, not the previous one or part of a new one.
    line.bytes[0] = '\0';
    line.length = 0;
    return false;
  }
  line.length = reader.lineLength();
  return true;
}

void seekLog(LogReader& reader, std::uint32_t offset) { reader.seekTo(offset); }

bool endsMessage(const LogLine& line) { return isMessageEnd(line.bytes, line.length); }

// The state is cleared first for every kind, so a library entry also starts from a known state;
// the classification is run for that side effect and its result dropped.
void classifyAsAfterHeader(std::uint8_t kind) {
  clearLibraryMode();
  // The classifier has no setter: its own "ライブラリィ" line turns the state on.
  if (kind == static_cast<std::uint8_t>(LineKind::LibraryEntry))
    (void)classifyLine(patterns::libraryList.data(), static_cast<std::uint32_t>(patterns::libraryList.size()));
}

}  // namespace kiro

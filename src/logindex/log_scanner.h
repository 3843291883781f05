#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "logindex/line_reader.h"
#include "logindex/title_store.h"

namespace kiro {

// The notice shown while the log is scanned: the text at row 8, column 27
// in accentAttr with the blink bit; the log's full path on row 10, centred,
// in textAttr. Shift JIS.
inline constexpr std::string_view scanNoticeText =
    "\x91\xFC\x8D\xA1\x81\x41\x83\x8D\x83\x4F\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8C\x9F\x8D\xF5\x92\x86";
inline constexpr int scanNoticeRow = 8;
inline constexpr int scanNoticeColumn = 27;
inline constexpr int scanPathRow = 10;
// Column of the centred path: (80 - length) / 2, or 0 for a path wider
// than the screen.
constexpr int scanPathColumn(std::size_t pathLength) {
  return pathLength >= 80 ? 0 : static_cast<int>((80 - pathLength) / 2);
}

// Draws the scan notice; the screen layer implements it. scanLog calls it
// once, before it reads the log.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  // Shows scanNoticeText and the log's path (Shift JIS) as laid out above.
  virtual void showScanNotice(std::string_view logPath) = 0;
};

// Reads the whole log once from offset 0 through `reader` (open on the log)
// and builds `store` anew: one record per recognised header, in log order.
// OutOfMemory (no store left; also when a line cannot be held),
// NothingFound (no header; no store left), or success with at least one
// record. A read error ends the scan as the end of the log does, keeping
// the records found so far.
Status scanLog(LogReader& reader, TitleStore& store, ScanProgress* progress = nullptr,
               std::string_view logPath = {});

// The same scan with every record handed to `sink` as the scan goes (a
// room of them that the sink lends at a time) instead of kept: the memory
// of the sink's rooms whatever the log's size. The records handed over, or the failures of
// scanLog and the sink's own (the records handed before it stay handed).
Result<std::uint32_t> scanLogTo(LogReader& reader, TitleSink& sink);

// The program's title store, built by the session's scan of the open log.
TitleStore& titleStore();

}  // namespace kiro

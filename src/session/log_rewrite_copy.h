#pragma once

#include <cstdint>

#include "base/result.h"

// The copy of the log without its deleted and cut messages: which bytes
// stay, handed to a sink as ranges of the log file. Which lines make up a
// message is the message walker's (logindex/message_lines.h); what stays of
// a dropped message is decided here, per kind and role.
namespace kiro {

class LogReader;
class TitleStore;

// Where the copy puts the bytes it keeps: ranges of the log file, in order,
// each to be copied as the file holds it.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes the log's bytes from `from` to `to` (from < to, each range after
  // the one before); a failure stops the copy and is passed up unchanged.
  virtual Status keep(std::uint64_t from, std::uint64_t to) = 0;
};

struct CopyResult {
  // The sink has the log's kept bytes up to this offset; the bytes from here
  // to the end of the file (those after the last dropped message, the
  // file's end mark, whatever was appended after the scan) are to be copied
  // unchanged.
  std::uint64_t tailOffset = 0;
  std::uint32_t droppedMessages = 0;  // records whose lines were left out
  std::uint64_t droppedBytes = 0;
};

// Hands `sink` the log minus the lines of every record of `store` with
// FlagCut or FlagDeleted, as ranges of the log file; `reader` (open on the
// log) reads the lines the rules must look at and moves. Each header line is
// paired with the record it started by its offset (TitleStore::headerOffset),
// whatever the order of the store (sorted and narrowed stores included:
// every record up to fullCount() counts). Of a dropped message the service
// prompt that follows it stays, and so do a notice's profile prompt with
// the blank lines under it and a software list's prompts and answers;
// everything else of it goes; a run of 0x1A bytes inside the log belongs to
// no message and stays. Lines of any length are copied whole. Nothing at
// or past `scannedSize` is dropped, nor any of a line that runs on past it.
// Fails Changed when the header of a record whose lines go (or at which a
// drop ends) is no longer at its offset, OutOfMemory, or with the sink's
// failure.
Result<CopyResult> copyWithoutDropped(LogReader& reader, const TitleStore& store, std::uint64_t scannedSize,
                                      ByteSink& sink);

}  // namespace kiro

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"

// The log rewrite when the user leaves a log with deleted or cut messages:
// the log is copied line by line into KIRO.TMP in its own directory without
// the lines of those messages, and KIRO.TMP then replaces the log in one
// rename. The copy (copyWithoutDropped) is kept apart from the replacement of
// the file and its notices (rewriteLog), so that each can be tried alone.
namespace kiro {

class LogReader;
class TitleStore;

// What the session knew of the log when the scan ended; the rewrite refuses
// a log that is no longer that file.
struct ScannedLog {
  std::string path;          // the log's path, as the session opened it
  std::uint64_t size = 0;    // bytes of the log the scan read
  std::uint64_t device = 0;  // st_dev of the open log
  std::uint64_t inode = 0;   // st_ino of the open log
};

// The size and identity of the open log `fd` (fstat), taken by the session
// right after scanLog. Fails as fstat.
Result<ScannedLog> recordScannedLog(const std::string& path, int fd);
// The same, with the size capped where `reader` stopped at the end of the
// scan: bytes the capture program appended while the scan ran, which no rule
// has seen, then count as appended and are copied unchanged.
Result<ScannedLog> recordScannedLog(const std::string& path, int fd, const LogReader& reader);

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
  // to the end of the file (a lone 0x1A and all after it, the file's end
  // mark, whatever was appended after the scan) belong to no message and
  // are to be copied unchanged.
  std::uint64_t tailOffset = 0;
  std::uint32_t droppedMessages = 0;  // records whose lines were left out
  std::uint64_t droppedBytes = 0;
};

// Hands `sink` the log minus the lines of every record of `store` with
// FlagCut or FlagDeleted, as ranges of the log file; `reader` (open on the
// log) reads the lines the rules must look at and moves. Each header line is
// paired with the record it started by its offset (TitleStore::headerOffset),
// whatever the order of the store (sorted and narrowed stores included:
// every record up to fullCount() counts). Nothing at or past `scannedSize`
// is dropped, nor any of a line that runs on past it. Fails LineTooLong for a line the reader cannot hand out where
// it must read lines, Changed when the header of a record whose lines go
// (or at which a drop ends) is no longer at its offset, OutOfMemory, or with
// the sink's failure.
Result<CopyResult> copyWithoutDropped(LogReader& reader, const TitleStore& store, std::uint64_t scannedSize,
                                      ByteSink& sink);

// The notices a rewrite can end with.
enum class RewriteNotice : std::uint8_t {
  DiskFull,     // "ディスクの容量不足のため処理を中断します"
  Changed,      // the log is not the file that was scanned
  TempExists,   // a file named KIRO.TMP stands in the log's directory
  LineTooLong,  // a line too long for the reader
  Failed,       // any other failure (a failed flush or rename, no memory)
};

// What the rewrite shows; screenRewriteUi() draws it on the text screen,
// tests put their own.
class RewriteUi {
 public:
  virtual ~RewriteUi() = default;
  // The "只今、ログファイルを修正中" window (columns 25 to 54, rows 10 to 12).
  virtual void showProgress() = 0;
  // Closes that window.
  virtual void closeProgress() = 0;
  // The beep that goes with a failure (unless beepOff).
  virtual void failureBeep() = 0;
  // A framed notice on rows 10 to 12 in accentAttr and a key wait.
  virtual void showNotice(RewriteNotice notice) = 0;
  // The critical-error prompt for the recorded critical error at row 11,
  // column 20 in textAttr: true = retry.
  virtual bool askRetry() = 0;
};

// The screen form of RewriteUi.
RewriteUi& screenRewriteUi();

// Rewrites the log `log` (open as `logFd`, read through `reader`, indexed by
// `store`) without its deleted and cut messages, and replaces it:
//   KIRO.TMP is created in the log's directory (never over an existing file
//   of that name, never through a symbolic link), filled by
//   copyWithoutDropped and the log's remaining bytes (those appended by
//   another program since the scan included), flushed, given the log's
//   permission bits (and owner where allowed), and renamed over the log; the
//   directory is flushed.
// A log that is no longer the scanned file (another file at its path, a
// shorter file, a header moved) is not rewritten. Every failure leaves the
// log byte for byte as it was, removes the KIRO.TMP it made, and shows its
// notice through `ui`; the result then says why (DiskFull, Changed, Exists,
// LineTooLong, OutOfMemory, a critical code, Io). The caller still owns and
// closes `logFd` and the reader; after a success they refer to the old file.
Status rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store, RewriteUi& ui);
Status rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store);

}  // namespace kiro

#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "session/log_rewrite_copy.h"
#include "session/log_rewrite_notices.h"

// The log rewrite when the user leaves a log with deleted or cut messages:
// the log is copied into KIRO.TMP in its own directory without the lines of
// those messages (log_rewrite_copy.h), and KIRO.TMP then replaces the log in
// one rename (log_rewrite_file.h), with the notices of log_rewrite_notices.h
// on failure. This is the whole of it, as the session calls it.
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
// OutOfMemory, a critical code, Io). The caller still owns and
// closes `logFd` and the reader; after a success they refer to the old file.
Status rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store, RewriteUi& ui);
Status rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store);

}  // namespace kiro

#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "browser/title_browser.h"
#include "session/log_rewrite_copy.h"
#include "session/log_rewrite_hash.h"
#include "session/log_rewrite_notices.h"

// The log rewrite when the user leaves a log with deleted or cut messages:
// the log is copied into KIRO.TMP in its own directory without the lines of
// those messages (log_rewrite_copy.h), and KIRO.TMP then replaces the log in
// one rename (log_rewrite_file.h); a rewrite that cannot replace the log
// says why and lets the user try again, go back to the list or leave the
// log as it is (log_rewrite_notices.h). This is the whole of it, as the
// session calls it.
namespace kiro {

class LogReader;
class TitleStore;

// What the session knew of the log when the scan ended; the rewrite refuses
// a log that is no longer that file, or whose scanned bytes changed.
struct ScannedLog {
  std::string path;          // the log's path, as the session opened it
  std::uint64_t size = 0;    // bytes of the log the scan read
  std::uint64_t device = 0;  // st_dev of the open log
  std::uint64_t inode = 0;   // st_ino of the open log
  ScannedHash hash;          // the bytes the scan read
};

// The size and identity of the open log `fd` (fstat), taken by the session
// right after scanLog, with the size capped where `reader` stopped at the
// end of the scan: bytes the capture program appended while the scan ran,
// which no rule has seen, then count as appended and are copied unchanged.
// `hasher` watched the scan's reader; its hash is ended here (finish).
// Fails as fstat or as the hash.
Result<ScannedLog> recordScannedLog(const std::string& path, int fd, const LogReader& reader, ScanHasher& hasher);

struct RewriteResult {
  RewriteEnd end = RewriteEnd::NotRewritten;
  RewriteFailure failure;  // why the last try did not replace the log
};

// Rewrites the log `log` (open as `logFd`, read through `reader`, indexed by
// `store`) without its deleted and cut messages, and replaces it:
//   KIRO.TMP is made in the log's directory (unnamed until the rename where
//   the file system allows; never over an existing file of that name, never
//   through a symbolic link), filled by copyWithoutDropped and the log's
//   remaining bytes (those appended by another program since the scan
//   included), flushed, given the log's permission bits (and owner where
//   allowed), and renamed over the log; the directory is flushed.
// Refused, with the log left as it is: a log the user may not write; a log
// another program holds open for writing (its later writes would go to the
// replaced file), looked for before the copy and again right before the
// rename; a log that is no longer the scanned file (another file at its
// path, a shorter file, a header moved) or whose scanned bytes no longer
// hash as they did, checked right before the rename; a KIRO.TMP in the way.
// Every failure leaves the log byte for byte as it was and removes the
// KIRO.TMP it made; `ui` then shows why and asks what now: a retry runs the
// whole rewrite again, the other answers end it (BackToList,
// NotRewritten). The caller still owns and closes `logFd` and the reader;
// after a success they refer to the old file.
RewriteResult rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store, RewriteUi& ui);
RewriteResult rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store);

}  // namespace kiro

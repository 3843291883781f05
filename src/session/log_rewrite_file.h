#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/dos/file_io.h"
#include "platform/dos/file_status.h"
#include "session/log_rewrite_copy.h"
#include "session/log_rewrite_notices.h"

// KIRO.TMP, the stand-in that replaces the log: made beside it, filled from
// the log's own bytes, flushed, given the log's owner and permission bits,
// and renamed over it. Where the file system allows, it is made without a
// name and named KIRO.TMP only just before the rename, so that not even a
// kill can leave it behind; elsewhere it is named from the start, and the
// signal path removes it. Either way, while it stands under the name, it is
// locked and marked as KIRO's, so that a KIRO.TMP found in the way tells
// another running rewrite from one an ended program left behind. Every
// file call goes through the file services (and so through their fault
// seam); a critical error on any step asks whether to try that step again
// (retryAfterCriticalError).
namespace kiro {

class TempLogFile final : public ByteSink {
 public:
  // `logFd` is the open log the bytes come from; `ui` shows the prompts.
  TempLogFile(int logFd, RewriteUi& ui);
  // Removes KIRO.TMP unless it replaced the log.
  ~TempLogFile() override;
  TempLogFile(const TempLogFile&) = delete;
  TempLogFile& operator=(const TempLogFile&) = delete;

  // What a file named KIRO.TMP that is in the way is.
  enum class InTheWay : std::uint8_t {
    Other,     // not known to be KIRO's (or not a regular file)
    LeftOver,  // KIRO's, and no program is writing it
    InUse,     // being written by another KIRO now
  };

  // Makes the stand-in in the directory `dir` (with its trailing '/'),
  // mode 0600 until the log's bits are given. Exists when a file named
  // KIRO.TMP is there (inTheWay() says what it is); OutOfMemory when the
  // copy buffer cannot be had.
  Status create(const std::string& dir);
  // KIRO.TMP's path in that directory.
  const std::string& path() const { return path_; }
  InTheWay inTheWay() const { return inTheWay_; }

  // The log's bytes from `from` to `to`, as they stand in the file now,
  // appended. Runs that follow each other in the log are copied by the
  // kernel where the file system can copy between files, else through a
  // buffer. Changed when the log ends before `to`.
  Status keep(std::uint64_t from, std::uint64_t to) override;

  // Writes out what is pending.
  Status flush();
  // Flushes the file to the disk. A failed flush is not retried: the
  // kernel may have dropped the pages it could not write, and a second
  // flush would call them written.
  Status sync() { return syncFile(fd_.get()); }

  // The log's permission bits, and its owner and group where this user may
  // give them (else the group alone, else neither).
  void takeOwnerAndMode(const FileStatus& log);

  // Names the stand-in KIRO.TMP if it has no name yet (Exists when the name
  // was taken meanwhile), renames it over `target` in one step and flushes
  // the directory (a directory that cannot be flushed leaves the rename to
  // the file system's own schedule and is no failure).
  Status replace(const std::string& target);

  // The user saw the critical-error prompt of a failed step and chose to
  // abort: the failure has been told.
  bool prompted() const { return prompted_; }

 private:
  Status copyByReading(std::uint64_t from, std::uint64_t to);
  Status flushBuffer();
  Status writeOut(const char* data, std::size_t n);
  Status flushRange();
  Status openUnnamedOrNamed(const std::string& dir);
  Status takeName();
  void lookAtTheOneInTheWay();

  int logFd_;
  RewriteUi& ui_;
  std::string path_;
  UniqueFd fd_;
  bool named_ = false;  // KIRO.TMP is this file's name: remove it unless it replaced the log
  InTheWay inTheWay_ = InTheWay::Other;
  std::unique_ptr<char[]> buf_;
  std::size_t fill_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t rangeFrom_ = 0;
  std::uint64_t rangeLength_ = 0;
  bool useCopy_ = true;
  bool copied_ = false;
  bool prompted_ = false;
};

}  // namespace kiro

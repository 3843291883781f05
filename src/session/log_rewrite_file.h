#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/dos/file_services.h"
#include "session/log_rewrite_copy.h"
#include "session/log_rewrite_notices.h"

// KIRO.TMP, the stand-in that replaces the log: made beside it, filled from
// the log's own bytes, flushed, given the log's owner and permission bits,
// and renamed over it. Every file call goes through the file services (and
// so through their fault seam); a critical error on any step asks whether
// to try that step again (retryAfterCriticalError).
namespace kiro {

class TempLogFile final : public ByteSink {
 public:
  // `logFd` is the open log the bytes come from; `ui` shows the prompts.
  TempLogFile(int logFd, RewriteUi& ui);
  // Removes KIRO.TMP unless it replaced the log.
  ~TempLogFile() override;
  TempLogFile(const TempLogFile&) = delete;
  TempLogFile& operator=(const TempLogFile&) = delete;

  // Creates `path` exclusively, never through a symbolic link (Exists for
  // any file of that name), mode 0600 until the log's bits are given.
  // OutOfMemory when the copy buffer cannot be had.
  Status create(const std::string& path);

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

  // Renames KIRO.TMP over `target` in one step and flushes the directory
  // (a directory that cannot be flushed leaves the rename to the file
  // system's own schedule and is no failure).
  Status replace(const std::string& target);

  // The user saw the critical-error prompt of a failed step and chose to
  // abort: the failure has been told.
  bool prompted() const { return prompted_; }

 private:
  Status copyByReading(std::uint64_t from, std::uint64_t to);
  Status flushBuffer();
  Status writeOut(const char* data, std::size_t n);
  Status flushRange();

  int logFd_;
  RewriteUi& ui_;
  std::string path_;
  UniqueFd fd_;
  bool made_ = false;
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

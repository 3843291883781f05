#pragma once

#include <string>

#include "base/result.h"

// Where `kiro --export` writes: standard output, or the file OUT. A new
// OUT is made whole only once everything is written (a failed or broken
// export leaves no part of a file behind); an existing regular file is
// never replaced without --force, and then in one step, so that a failure
// leaves it as it was; a FIFO or a device is written into; the log itself
// is never the output.
namespace kiro {

class ExportTarget {
 public:
  ExportTarget() = default;
  ~ExportTarget();
  ExportTarget(const ExportTarget&) = delete;
  ExportTarget& operator=(const ExportTarget&) = delete;

  // Standard output (`path` empty or "-"), or a file to be made or
  // replaced. False after a message on errFd when OUT exists and `force`
  // is not given, is a directory, is the log (`logFd`), or cannot be made.
  bool open(const std::string& path, bool force, int stdoutFd, int logFd, int errFd);

  int fd() const { return fd_; }

  // Puts the written file in its place (flushed first, the directory
  // after). False after a message on errFd; OUT is then as it was.
  bool commit(int errFd);

 private:
  enum class Mode : unsigned char { Stream, Create, Replace };
  bool openTemporary(int errFd);

  Mode mode_ = Mode::Stream;
  int fd_ = -1;
  bool ownFd_ = false;
  std::string path_;     // as the user named it, for messages
  std::string target_;   // the file that is made or replaced
  std::string tmpName_;  // a named temporary file, where the system has no unnamed ones
  unsigned oldMode_ = 0;
  unsigned oldUid_ = 0, oldGid_ = 0;
};

}  // namespace kiro

#pragma once

// Helpers of the log rewrite tests: a log written, opened and scanned the
// way the session does it, a UI that records what the rewrite showed, and
// small file utilities.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"
#include "session/log_rewrite.h"
#include "support/temp_dir.h"

namespace kiro::test {

inline bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, bytes.data(), bytes.size());
  ::close(fd);
}

// Overwrites the file's bytes without making a new file (same inode).
inline void writeInPlace(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return;
  (void)!::pwrite(fd, bytes.data(), bytes.size(), 0);
  ::close(fd);
}

// Appends as a capturing terminal program does.
inline void append(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) return;
  (void)!::write(fd, bytes.data(), bytes.size());
  ::close(fd);
}

// Collects the kept ranges of `source` (the log's bytes).
class StringSink final : public ByteSink {
 public:
  explicit StringSink(const std::string& source) : source_(source) {}
  Status keep(std::uint64_t from, std::uint64_t to) override {
    if (from < end_ || to > source_.size()) return failWith(ErrorCode::BadInput);
    bytes.append(source_, from, to - from);
    end_ = to;
    return ok();
  }
  std::string bytes;

 private:
  const std::string& source_;
  std::uint64_t end_ = 0;
};

// Records the rewrite's notices; askRetry answers from `retries` (true
// while it holds answers left, then false).
class RecordingUi final : public RewriteUi {
 public:
  void showProgress() override {
    ++progressShown;
    progressOpen = true;
  }
  void closeProgress() override { progressOpen = false; }
  void failureBeep() override { ++beeps; }
  void showNotice(RewriteNotice n) override { notices.push_back(n); }
  bool askRetry() override {
    ++prompts;
    if (retries == 0) return false;
    --retries;
    return true;
  }

  int progressShown = 0;
  bool progressOpen = false;
  int beeps = 0;
  int prompts = 0;
  int retries = 0;
  std::vector<RewriteNotice> notices;
};

// A log opened for reading and writing and scanned, as the session holds it
// while the title list runs.
class ScannedFile {
 public:
  ScannedFile(const TempDir& dir, const std::string& bytes, const std::string& name = "test.log")
      : ScannedFile(dir.write(name, bytes)) {}

  explicit ScannedFile(const std::string& logPath) : path(logPath) {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || !reader.openReadBuffer(fd)) return;
    if (!scanLog(reader, store)) return;
    Result<ScannedLog> s = recordScannedLog(path, fd, reader);
    if (!s) return;
    scan = *s;
    ok_ = true;
  }
  ~ScannedFile() {
    reader.closeReadBuffer();
    if (fd >= 0) ::close(fd);
  }
  ScannedFile(const ScannedFile&) = delete;
  ScannedFile& operator=(const ScannedFile&) = delete;

  bool scanned() const { return ok_; }
  Status rewrite(RewriteUi& ui) { return rewriteLog(scan, fd, reader, store, ui); }

  std::string path;
  int fd = -1;
  LogReader reader;
  TitleStore store;
  ScannedLog scan;

 private:
  bool ok_ = false;
};

}  // namespace kiro::test

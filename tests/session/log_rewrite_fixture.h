#pragma once

// Helpers of the log rewrite tests: a log written, opened and scanned the
// way the session does it, a UI that records what the rewrite showed, and
// small file utilities.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../../tools/log_generator.h"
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

// Writes a generated log of about `size` bytes (tools/log_generator.h) to
// `path`; false when the file cannot be made.
inline bool writeGeneratedLog(const std::string& path, std::uint32_t seed, std::uint64_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  kirotools::Generator(seed, size, out, nullptr).run();
  return std::fclose(out) == 0;
}

// Deletes every fifth record, the first included.
inline void deleteEveryFifth(TitleStore& store) {
  for (std::uint32_t i = 0; i < store.fullCount(); i += 5) store.recordAt(i).flags |= FlagDeleted;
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

// Records what the rewrite showed. askRetry (the critical-error prompt)
// answers from `retries` (true while it holds answers left, then false);
// afterFailure records the failure, runs `onFailure` if set, and answers
// from `choices` (then LeaveUnchanged).
class RecordingUi final : public RewriteUi {
 public:
  void showProgress() override {
    ++progressShown;
    progressOpen = true;
  }
  void closeProgress() override { progressOpen = false; }
  void failureBeep() override { ++beeps; }
  RewriteChoice afterFailure(const RewriteFailure& f) override {
    notices.push_back(f.notice);
    failures.push_back(f);
    progressOpenAtNotice = progressOpenAtNotice || progressOpen;
    if (onFailure) onFailure(f);
    if (choices.empty()) return RewriteChoice::LeaveUnchanged;
    RewriteChoice c = choices.front();
    choices.erase(choices.begin());
    return c;
  }
  bool askRetry() override {
    ++prompts;
    if (retries == 0) return false;
    --retries;
    return true;
  }

  int progressShown = 0;
  bool progressOpen = false;
  bool progressOpenAtNotice = false;
  int beeps = 0;
  int prompts = 0;
  int retries = 0;
  std::vector<RewriteChoice> choices;
  std::function<void(const RewriteFailure&)> onFailure;
  std::vector<RewriteNotice> notices;
  std::vector<RewriteFailure> failures;
};

// A log opened for reading and scanned, its bytes hashed as they are read,
// as the session holds it while the title list runs.
class ScannedFile {
 public:
  ScannedFile(const TempDir& dir, const std::string& bytes, const std::string& name = "test.log")
      : ScannedFile(dir.write(name, bytes)) {}

  explicit ScannedFile(const std::string& logPath) : path(logPath) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    reader.observeFills(&hasher);
    if (fd < 0 || !reader.openReadBuffer(fd)) return;
    if (!scanLog(reader, store)) return;
    reader.observeFills(nullptr);
    Result<ScannedLog> s = recordScannedLog(path, fd, reader, hasher);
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
  // The whole rewrite, its end as a status: success when the log was
  // replaced, else the last failure's error.
  Status rewrite(RewriteUi& ui) {
    RewriteResult r = rewriteLog(scan, fd, reader, store, ui);
    if (r.end == RewriteEnd::Rewritten) return ok();
    return Fail{r.failure.error};
  }

  std::string path;
  int fd = -1;
  ScanHasher hasher;
  LogReader reader;
  TitleStore store;
  ScannedLog scan;

 private:
  bool ok_ = false;
};

}  // namespace kiro::test

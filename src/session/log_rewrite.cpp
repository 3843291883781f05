#include "session/log_rewrite.h"

#include "logindex/line_reader.h"
#include "logindex/title_store.h"
#include "platform/dos/file_services.h"
#include "session/log_rewrite_file.h"

namespace kiro {

namespace {

bool sameFile(const FileStatus& st, const ScannedLog& log) { return st.device == log.device && st.inode == log.inode; }

class Rewriter {
 public:
  Rewriter(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store, RewriteUi& ui)
      : log_(log), logFd_(logFd), reader_(reader), store_(store), ui_(ui), temp_(logFd, ui) {}

  Status run() {
    ui_.showProgress();
    Status s = replace();
    if (s) {
      ui_.closeProgress();
      return s;
    }
    // A critical error the user gave up on has been told by its prompt.
    if (!temp_.prompted()) {
      ui_.failureBeep();
      ui_.closeProgress();
      ui_.showNotice(noticeFor(s.error().code));
    }
    return s;
  }

 private:
  // The log must still be the scanned file, at least as long as scanned:
  // the file at its path and the open one alike. Its size now in `size`.
  Status checkLog(std::uint64_t& size) {
    Result<FileStatus> atPath = statPath(target_);
    if (!atPath || !sameFile(*atPath, log_)) return failWith(ErrorCode::Changed);
    Result<FileStatus> open = statFile(logFd_);
    if (!open || !sameFile(*open, log_)) return failWith(ErrorCode::Changed);
    size = open->size;
    if (size < log_.size) return failWith(ErrorCode::Changed);
    logStatus_ = *open;
    return ok();
  }

  Status replace() {
    // The file the log's path names now, through any symbolic links: the
    // rename replaces that file, not a link to it.
    Result<std::string> target = resolvePath(log_.path);
    if (!target) return failWith(ErrorCode::Changed);
    target_ = *target;
    std::uint64_t size = 0;
    KIRO_TRY(checkLog(size));
    KIRO_TRY(temp_.create(directoryOf(target_) + "KIRO.TMP"));
    Result<CopyResult> copied = copyWithoutDropped(reader_, store_, log_.size, temp_);
    if (!copied) return Fail{copied.error()};
    // The rest of the file, and whatever the capturing program adds until
    // the copy catches up with it.
    std::uint64_t from = copied->tailOffset;
    for (int round = 0;; ++round) {
      KIRO_TRY(temp_.keep(from, size));
      KIRO_TRY(temp_.flush());
      from = size;
      if (round == 0) temp_.takeOwnerAndMode(logStatus_);
      KIRO_TRY(temp_.sync());
      KIRO_TRY(checkLog(size));
      if (size == from) break;
      if (round == 7) return failWith(ErrorCode::Changed);
    }
    return temp_.replace(target_);
  }

  const ScannedLog& log_;
  int logFd_;
  LogReader& reader_;
  const TitleStore& store_;
  RewriteUi& ui_;
  TempLogFile temp_;
  std::string target_;
  FileStatus logStatus_;
};

}  // namespace

Result<ScannedLog> recordScannedLog(const std::string& path, int fd) {
  Result<FileStatus> st = statFile(fd);
  if (!st) return Fail{st.error()};
  ScannedLog log;
  log.path = path;
  log.size = st->size;
  log.device = st->device;
  log.inode = st->inode;
  return log;
}

Result<ScannedLog> recordScannedLog(const std::string& path, int fd, const LogReader& reader) {
  auto log = recordScannedLog(path, fd);
  if (!log) return log;
  const std::uint64_t seen = static_cast<std::uint64_t>(reader.lineStart()) + reader.lineLength();
  if (seen < log->size) log->size = seen;
  return log;
}

Status rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store, RewriteUi& ui) {
  Rewriter rewriter(log, logFd, reader, store, ui);
  return rewriter.run();
}

Status rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store) {
  return rewriteLog(log, logFd, reader, store, screenRewriteUi());
}

}  // namespace kiro

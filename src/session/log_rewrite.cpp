#include "session/log_rewrite.h"

#include <cerrno>
#include <optional>

#include "logindex/line_reader.h"
#include "logindex/title_store.h"
#include "platform/dos/file_status.h"
#include "platform/dos/kept_files.h"
#include "platform/dos/open_writers.h"
#include "platform/dos/path_names.h"
#include "session/log_rewrite_file.h"

namespace kiro {

namespace {

// Rounds of copying what the capture program appended before the log is
// given up on as one that never stops changing.
constexpr int catchUpRounds = 7;

bool sameFile(const FileStatus& st, const ScannedLog& log) { return st.device == log.device && st.inode == log.inode; }

// One try at the rewrite; failure() says why it did not replace the log.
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
    // A critical error the user gave up on has had its beep and its prompt.
    if (!temp_.prompted()) {
      ui_.failureBeep();
      ui_.closeProgress();
    }
    failure_.notice = notice_ ? *notice_ : noticeFor(s.error().code);
    failure_.error = s.error();
    if (failure_.path.empty()) failure_.path = log_.path;
    return s;
  }

  const RewriteFailure& failure() const { return failure_; }

 private:
  Status refuse(RewriteNotice n, Error e) {
    notice_ = n;
    return Fail{e};
  }

  // A KIRO.TMP stands in the way: which notice tells what it is.
  void tempInTheWay() {
    failure_.path = temp_.path();
    switch (temp_.inTheWay()) {
      case TempLogFile::InTheWay::LeftOver: notice_ = RewriteNotice::TempLeftOver; break;
      case TempLogFile::InTheWay::InUse: notice_ = RewriteNotice::TempInUse; break;
      case TempLogFile::InTheWay::Other: notice_ = RewriteNotice::TempExists; break;
    }
  }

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

  // No other program may hold the log open for writing: it would write on
  // into the old file after the rename, and all of that would be lost.
  Status checkWriters() {
    WriterCheck w = checkOtherWriters(logFd_, log_.device, log_.inode);
    if (!w.held) return ok();
    if (w.writer) {
      failure_.writerPid = w.writer->pid;
      failure_.writerName = w.writer->name;
    }
    return refuse(RewriteNotice::HeldOpen, Error{ErrorCode::Io, EBUSY});
  }

  // Copies into KIRO.TMP what the log holds from `from` to `size`, flushes
  // it, and looks again, until a look finds nothing more.
  Status catchUp(std::uint64_t& from, std::uint64_t& size) {
    for (int round = 0; size != from; ++round) {
      if (round == catchUpRounds) return failWith(ErrorCode::Changed);
      KIRO_TRY(temp_.keep(from, size));
      KIRO_TRY(temp_.flush());
      from = size;
      KIRO_TRY(temp_.sync());
      KIRO_TRY(checkLog(size));
    }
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
    // The user protected the log: it stays as it is.
    if (!mayWriteFile(target_)) return refuse(RewriteNotice::ReadOnly, Error{ErrorCode::AccessDenied, EACCES});
    KIRO_TRY(checkWriters());
    if (Status made = temp_.create(directoryOf(target_)); !made) {
      if (made.error().code == ErrorCode::Exists) tempInTheWay();
      return made;
    }
    Result<CopyResult> copied = copyWithoutDropped(reader_, store_, log_.size, temp_);
    if (!copied) return Fail{copied.error()};
    // The rest of the file, and whatever the capturing program adds until
    // the copy catches up with it.
    KIRO_TRY(temp_.keep(copied->tailOffset, size));
    KIRO_TRY(temp_.flush());
    std::uint64_t from = size;
    temp_.takeOwnerAndMode(logStatus_);
    KIRO_TRY(temp_.sync());
    KIRO_TRY(checkLog(size));
    KIRO_TRY(catchUp(from, size));
    // Right before the replacement: every byte the scan read is as it was
    // (an edit of the same length anywhere in them shows here), and nobody
    // has opened the log for writing since the first look.
    KIRO_TRY(checkScannedBytes(logFd_, log_.hash));
    KIRO_TRY(checkWriters());
    KIRO_TRY(checkLog(size));
    KIRO_TRY(catchUp(from, size));
    Status renamed = temp_.replace(target_);
    if (!renamed && renamed.error().code == ErrorCode::Exists) tempInTheWay();
    return renamed;
  }

  const ScannedLog& log_;
  int logFd_;
  LogReader& reader_;
  const TitleStore& store_;
  RewriteUi& ui_;
  TempLogFile temp_;
  std::string target_;
  FileStatus logStatus_;
  std::optional<RewriteNotice> notice_;  // chosen by the step that refused
  RewriteFailure failure_;
};

}  // namespace

Result<ScannedLog> recordScannedLog(const std::string& path, int fd, const LogReader& reader, ScanHasher& hasher) {
  Result<FileStatus> st = statFile(fd);
  if (!st) return Fail{st.error()};
  ScannedLog log;
  log.path = path;
  log.size = st->size;
  log.device = st->device;
  log.inode = st->inode;
  const std::uint64_t seen = static_cast<std::uint64_t>(reader.lineStart()) + reader.lineLength();
  if (seen < log.size) log.size = seen;
  Result<ScannedHash> hash = hasher.finish(fd, log.size);
  if (!hash) return Fail{hash.error()};
  log.hash = *hash;
  return log;
}

RewriteResult rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store, RewriteUi& ui) {
  for (;;) {
    RewriteResult result;
    {
      Rewriter rewriter(log, logFd, reader, store, ui);
      if (rewriter.run()) return RewriteResult{RewriteEnd::Rewritten, {}};
      result.failure = rewriter.failure();
    }
    // The KIRO.TMP of that try is gone before the user is asked.
    switch (ui.afterFailure(result.failure)) {
      case RewriteChoice::Retry: continue;
      case RewriteChoice::BackToList: result.end = RewriteEnd::BackToList; break;
      case RewriteChoice::LeaveUnchanged: result.end = RewriteEnd::NotRewritten; break;
    }
    return result;
  }
}

RewriteResult rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store) {
  return rewriteLog(log, logFd, reader, store, screenRewriteUi());
}

}  // namespace kiro

#include "session/log_rewrite.h"

#include <sys/stat.h>

namespace kiro {

Result<ScannedLog> recordScannedLog(const std::string& path, int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failFromErrno();
  ScannedLog log;
  log.path = path;
  log.size = static_cast<std::uint64_t>(st.st_size);
  log.device = static_cast<std::uint64_t>(st.st_dev);
  log.inode = static_cast<std::uint64_t>(st.st_ino);
  return log;
}

Result<CopyResult> copyWithoutDropped(LogReader&, const TitleStore&, std::uint64_t, ByteSink&) {
  return failWith(ErrorCode::Io);
}

namespace {

class QuietUi final : public RewriteUi {
 public:
  void showProgress() override {}
  void closeProgress() override {}
  void failureBeep() override {}
  void showNotice(RewriteNotice) override {}
  bool askRetry() override { return false; }
};

}  // namespace

RewriteUi& screenRewriteUi() {
  static QuietUi ui;
  return ui;
}

Status rewriteLog(const ScannedLog&, int, LogReader&, const TitleStore&, RewriteUi&) {
  return failWith(ErrorCode::Io);
}

Status rewriteLog(const ScannedLog& log, int logFd, LogReader& reader, const TitleStore& store) {
  return rewriteLog(log, logFd, reader, store, screenRewriteUi());
}

}  // namespace kiro

#include "session/log_rewrite_file.h"

#include <algorithm>
#include <new>

namespace kiro {

namespace {

constexpr std::size_t bufferBytes = std::size_t{1} << 20;
// Long runs go to the kernel in steps, so that the disk writes the first
// steps while the copy reads on.
constexpr std::uint64_t stepBytes = std::uint64_t{8} << 20;
constexpr std::uint64_t maxCopyBytes = std::uint64_t{1} << 30;

}  // namespace

TempLogFile::TempLogFile(int logFd, RewriteUi& ui) : logFd_(logFd), ui_(ui) {}

TempLogFile::~TempLogFile() {
  fd_ = UniqueFd();
  if (made_) deleteFile(path_);
}

Status TempLogFile::create(const std::string& path) {
  buf_.reset(new (std::nothrow) char[bufferBytes]);
  if (!buf_) return failWith(ErrorCode::OutOfMemory);
  path_ = path;
  Result<int> fd = failWith(ErrorCode::Io);
  KIRO_TRY(retryAfterCriticalError(ui_, prompted_, [&]() -> Status {
    fd = createFile(path_, CreateMode::Exclusive, 0600, OpenOptions{true, false});
    return fd ? ok() : Fail{fd.error()};
  }));
  fd_ = UniqueFd(*fd);
  made_ = true;
  return ok();
}

Status TempLogFile::keep(std::uint64_t from, std::uint64_t to) {
  if (from >= to) return ok();
  if (!useCopy_) return copyByReading(from, to);
  if (rangeLength_ > 0 && from == rangeFrom_ + rangeLength_) {
    rangeLength_ += to - from;
  } else {
    KIRO_TRY(flushRange());
    if (!useCopy_) return copyByReading(from, to);
    rangeFrom_ = from;
    rangeLength_ = to - from;
  }
  if (rangeLength_ >= stepBytes) return flushRange();
  return ok();
}

Status TempLogFile::flush() {
  KIRO_TRY(flushRange());
  return flushBuffer();
}

void TempLogFile::takeOwnerAndMode(const FileStatus& log) {
  if (!changeOwner(fd_.get(), log.uid, log.gid)) (void)changeOwner(fd_.get(), 0xFFFFFFFFu, log.gid);
  (void)changeMode(fd_.get(), log.mode);
}

Status TempLogFile::replace(const std::string& target) {
  fd_ = UniqueFd();
  KIRO_TRY(retryAfterCriticalError(ui_, prompted_, [&] { return renameFile(path_, target); }));
  made_ = false;
  (void)syncDirectory(directoryOf(target));
  return ok();
}

Status TempLogFile::copyByReading(std::uint64_t from, std::uint64_t to) {
  KIRO_TRY(flushRange());
  KIRO_TRY(seekFile(logFd_, from));
  while (from < to) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bufferBytes - fill_, to - from));
    Result<std::size_t> got = readFile(logFd_, buf_.get() + fill_, want);
    if (!got) return Fail{got.error()};
    if (*got == 0) return failWith(ErrorCode::Changed);
    fill_ += *got;
    from += *got;
    if (fill_ == bufferBytes) KIRO_TRY(flushBuffer());
  }
  return ok();
}

Status TempLogFile::flushBuffer() {
  if (fill_ == 0) return ok();
  KIRO_TRY(writeOut(buf_.get(), fill_));
  fill_ = 0;
  return ok();
}

// A retry writes the whole block again where it began.
Status TempLogFile::writeOut(const char* data, std::size_t n) {
  KIRO_TRY(retryAfterCriticalError(ui_, prompted_, [&]() -> Status {
    KIRO_TRY(seekFile(fd_.get(), written_));
    return writeAll(fd_.get(), data, n);
  }));
  written_ += n;
  return ok();
}

// Copies the pending range of the log into KIRO.TMP at written_. A file
// system that cannot copy between files, met before anything was copied,
// turns the file to plain writes and leaves the range to them.
Status TempLogFile::flushRange() {
  while (rangeLength_ > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min(rangeLength_, maxCopyBytes));
    Result<std::size_t> got = failWith(ErrorCode::Io);
    Status s = retryAfterCriticalError(ui_, prompted_, [&]() -> Status {
      got = copyFileRange(logFd_, rangeFrom_, fd_.get(), written_, want);
      return got ? ok() : Fail{got.error()};
    });
    if (!s) {
      if (copied_ || prompted_ || !copyUnsupported(s.error())) return s;
      useCopy_ = false;
      const std::uint64_t from = rangeFrom_, to = rangeFrom_ + rangeLength_;
      rangeLength_ = 0;
      return copyByReading(from, to);
    }
    // Nothing more to copy: the log is shorter than when it was read.
    if (*got == 0) return failWith(ErrorCode::Changed);
    copied_ = true;
    // Start writing the copied pages to the disk now; the flush before the
    // rename then has little left to wait for.
    startWriteBack(fd_.get(), written_, *got);
    rangeFrom_ += *got;
    rangeLength_ -= *got;
    written_ += *got;
  }
  return ok();
}

}  // namespace kiro

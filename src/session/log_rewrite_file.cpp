#include "session/log_rewrite_file.h"

#include <algorithm>
#include <new>

#include "platform/dos/directory_listing.h"
#include "platform/dos/file_io.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/file_replace.h"
#include "platform/dos/file_status.h"
#include "platform/dos/path_names.h"
#include "platform/dos/signal_files.h"

namespace kiro {

namespace {

constexpr std::size_t bufferBytes = std::size_t{1} << 20;
// Long runs go to the kernel in steps, so that the disk writes the first
// steps while the copy reads on.
constexpr std::uint64_t stepBytes = std::uint64_t{8} << 20;
constexpr std::uint64_t maxCopyBytes = std::uint64_t{1} << 30;

constexpr char tempName[] = "KIRO.TMP";
// The mark a KIRO.TMP carries while it is KIRO's stand-in for a log.
constexpr char markName[] = "user.kiro";
constexpr std::string_view markValue = "log rewrite";

}  // namespace

TempLogFile::TempLogFile(int logFd, RewriteUi& ui) : logFd_(logFd), ui_(ui) {}

TempLogFile::~TempLogFile() {
  if (named_) {
    EndingSignalsHeld held;
    deleteFile(path_);
    setFileRemovedOnSignal("");
  }
}

Status TempLogFile::create(const std::string& dir) {
  buf_.reset(new (std::nothrow) char[bufferBytes]);
  if (!buf_) return failWith(ErrorCode::OutOfMemory);
  path_ = dir + tempName;
  // The name is looked at first: a rewrite that cannot end in a rename is
  // better refused before it copies the whole log.
  if (FindBuffer there; findEntry(path_, there)) {
    lookAtTheOneInTheWay();
    return failWith(ErrorCode::Exists, EEXIST);
  }
  KIRO_TRY(retryAfterCriticalError(ui_, prompted_, [&] { return openUnnamedOrNamed(dir); }));
  // Marked as KIRO's and locked while this program has it open: another
  // KIRO that finds it in the way can tell.
  (void)lockWithoutWaiting(fd_.get(), LockMode::Exclusive);
  (void)setFileMark(fd_.get(), markName, markValue);
  return ok();
}

Status TempLogFile::openUnnamedOrNamed(const std::string& dir) {
  Result<int> unnamed = createUnnamedFile(dir, 0600);
  if (unnamed) {
    fd_ = UniqueFd(*unnamed);
    return ok();
  }
  if (!unnamedUnsupported(unnamed.error())) return Fail{unnamed.error()};
  // A file system without unnamed files: KIRO.TMP from the start, made
  // exclusively and never through a symbolic link, and known to the signal
  // path from the moment it has the name.
  EndingSignalsHeld held;
  Result<int> named = createFile(path_, CreateMode::Exclusive, 0600, OpenOptions{true, false});
  if (!named) {
    if (named.error().code == ErrorCode::Exists) lookAtTheOneInTheWay();
    return Fail{named.error()};
  }
  fd_ = UniqueFd(*named);
  named_ = true;
  setFileRemovedOnSignal(path_);
  return ok();
}

Status TempLogFile::takeName() {
  if (named_) return ok();
  EndingSignalsHeld held;
  Status s = linkFile(fd_.get(), path_);
  if (!s) {
    if (s.error().code == ErrorCode::Exists) lookAtTheOneInTheWay();
    return s;
  }
  named_ = true;
  setFileRemovedOnSignal(path_);
  return ok();
}

void TempLogFile::lookAtTheOneInTheWay() {
  inTheWay_ = InTheWay::Other;
  Result<int> fd = openFile(path_, OpenMode::Read, OpenOptions{true, true});
  if (!fd) return;
  UniqueFd there(*fd);
  if (!lockWithoutWaiting(there.get(), LockMode::Shared))
    inTheWay_ = InTheWay::InUse;
  else if (hasFileMark(there.get(), markName, markValue))
    inTheWay_ = InTheWay::LeftOver;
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
  KIRO_TRY(retryAfterCriticalError(ui_, prompted_, [&] { return takeName(); }));
  KIRO_TRY(retryAfterCriticalError(ui_, prompted_, [&]() -> Status {
    EndingSignalsHeld held;
    KIRO_TRY(renameFile(path_, target));
    named_ = false;
    setFileRemovedOnSignal("");
    return ok();
  }));
  // The log keeps no trace of having been KIRO.TMP.
  removeFileMark(fd_.get(), markName);
  fd_ = UniqueFd();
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

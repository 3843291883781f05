/*
 * Copies ranges inside the kernel, starts write-back early, and builds a file without a name that
 * is linked into place later. The path for a new file is createUnnamedFile, filling the
 * descriptor, then linkFile. Before the real call, takeFault may supply an errno or a short count
 * to act out a failure. Errors that only mean a missing feature can be told apart with
 * copyUnsupported and unnamedUnsupported.
 */
#include "platform/dos/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/dos/fault_plan.h"
#include "platform/dos/file_errors.h"

namespace kiro {

Result<std::size_t> copyFileRange(int inFd, std::uint64_t inOffset, int outFd, std::uint64_t outOffset,
                                  std::size_t n) {
  // Stays -1 unless the fault plan limits the write: with n = 4096 and shortBytes = 100, at most
  // 100 bytes are copied and the call still ends as DiskFull.
  long shortBytes = -1;
  if (int e = takeFault(FaultOp::Write, &shortBytes)) return failFd(e, true, outFd);
  // A short write of the seam stands for a full disk, as on MS-DOS: the
  // bytes that fit are copied, then the disk is full.
  if (shortBytes == 0) return failWith(ErrorCode::DiskFull, ENOSPC);
  const std::size_t want = shortBytes > 0 ? std::min(n, static_cast<std::size_t>(shortBytes)) : n;
  loff_t in = static_cast<loff_t>(inOffset), out = static_cast<loff_t>(outOffset);
  ssize_t got;
  do {
    got = ::copy_file_range(inFd, &in, outFd, &out, want, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return failFd(errno, true, outFd);
  if (shortBytes > 0) return failWith(ErrorCode::DiskFull, ENOSPC);
  return static_cast<std::size_t>(got);
}

bool copyUnsupported(const Error& e) {
  const int err = e.sysErrno;
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

void startWriteBack(int fd, std::uint64_t offset, std::uint64_t n) {
  (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
}

Result<int> createUnnamedFile(const std::string& dir, unsigned perm) {
  if (int e = takeFault(FaultOp::Open)) {
    if (e == EOPNOTSUPP || e == EISDIR || e == EINVAL) return Fail{Error{ErrorCode::Io, e}};
    return failPath(e, true, dir);
  }
  int fd;
  do {
    fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(perm));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int e = errno;
    // Built by hand instead of through failPath, so that a missing feature keeps the code Io that
    // unnamedUnsupported looks for.
    if (e == EOPNOTSUPP || e == EISDIR || e == EINVAL) return Fail{Error{ErrorCode::Io, e}};
    return failPath(e, true, dir);
  }
  return fd;
}

bool unnamedUnsupported(const Error& e) {
  return e.code == ErrorCode::Io && (e.sysErrno == EOPNOTSUPP || e.sysErrno == EISDIR || e.sysErrno == EINVAL);
}

Status linkFile(int fd, const std::string& path) {
  if (int e = takeFault(FaultOp::Rename)) return failPath(e, true, path);
  // Through the descriptor's entry under /proc, which needs no privilege;
  // without /proc, by the descriptor itself (which needs it).
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  int r = ::linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  // ENOENT can also mean that the directory of path is absent; the errno of this second try is
  // then reported.
  if (r != 0 && errno == ENOENT) r = ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
  if (r != 0) {
    if (errno == EEXIST) return failWith(ErrorCode::Exists, EEXIST);
    return failPath(errno, true, path);
  }
  return ok();
}

}  // namespace kiro

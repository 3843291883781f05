/*
 * Wraps POSIX descriptor calls so that failures come back as Result or Status values, with
 * interrupted transfers resumed and critical errors recorded on the way. Both open functions share
 * openWith, and writeAll and writeText build on writeFile, each giving its short count a meaning
 * of its own. Calls with a fault hook ask takeFault before reaching the system, and an injected
 * errno takes the same failure path as a real one. A descriptor returned here belongs to the
 * caller, who must close it.
 */
#include "platform/dos/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/dos/critical_error.h"
#include "platform/dos/fault_plan.h"
#include "platform/dos/file_errors.h"

namespace kiro {
namespace {

int accessFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::Read: return O_RDONLY;
    case OpenMode::Write: return O_WRONLY;
    case OpenMode::ReadWrite: break;
  }
  return O_RDWR;
}

// These errnos mean that no more bytes fit. writeFile reports them as a short count, so they never
// reach failFd from there.
bool isFullDisk(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// Opens with O_NONBLOCK first when only a regular file will do, so that a
// FIFO or a device never blocks the program, then drops the flag.
Result<int> openWith(const std::string& path, int flags, unsigned perm, OpenOptions options, bool writing) {
  if (int e = takeFault(FaultOp::Open)) return failPath(e, writing, path);
  // A terminal device opened by name must never become the controlling one.
  flags |= O_CLOEXEC | O_NOCTTY;
  if (options.noFollow) flags |= O_NOFOLLOW;
  if (options.regularOnly) flags |= O_NONBLOCK;
  int fd;
  // A signal can interrupt an open that is waiting, which is no failure of the file.
  do {
    fd = ::open(path.c_str(), flags, static_cast<mode_t>(perm));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failPath(errno, writing, path);
  if (options.regularOnly) {
    struct stat st {};
    bool statOk = ::fstat(fd, &st) == 0;
    if (!statOk || !S_ISREG(st.st_mode)) {
      // errno is saved before close can overwrite it. A directory gets EISDIR so that errorReason
      // can name it; other kinds get EACCES.
      int e = !statOk ? errno : S_ISDIR(st.st_mode) ? EISDIR : EACCES;
      ::close(fd);
      // The failure is built here without failPath, so refusing a file of the wrong kind leaves
      // the critical-error record alone.
      return Fail{Error{errorCodeFromErrno(e, writing), e}};
    }
    // The flag served only the open; later reads and writes should see an ordinary blocking
    // descriptor.
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  return fd;
}

}  // namespace

Result<int> openFile(const std::string& path, OpenMode mode, OpenOptions options) {
  // An open reads the directory: EIO there is a read fault.
  return openWith(path, accessFlags(mode), 0, options, false);
}

Result<int> createFile(const std::string& path, CreateMode how, unsigned perm, OpenOptions options) {
  int flags = O_RDWR | O_CREAT | (how == CreateMode::Exclusive ? O_EXCL : O_TRUNC);
  // With O_EXCL a successful open has just made a new regular file, so the check for its kind
  // would add nothing.
  options.regularOnly = options.regularOnly && how != CreateMode::Exclusive;
  return openWith(path, flags, perm, options, true);
}

Result<std::size_t> readFile(int fd, void* buf, std::size_t n) {
  if (int e = takeFault(FaultOp::Read)) return failFd(e, false, fd);
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      // Bytes read before the error are in `buf`, but their count is not returned.
      return failFd(errno, false, fd);
    }
    // Zero bytes is the end of the file; the count so far, possibly 0, is a success.
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

Result<std::size_t> writeFile(int fd, const void* buf, std::size_t n) {
  long shortBytes = -1;
  if (int e = takeFault(FaultOp::Write, &shortBytes)) {
    // An injected full disk looks like a real one that took nothing: success with a count of 0.
    if (isFullDisk(e)) return std::size_t{0};
    return failFd(e, true, fd);
  }
  // Shrinking n makes the loop really store the shortened part, so the file's contents agree with
  // the count returned.
  if (shortBytes >= 0 && static_cast<std::size_t>(shortBytes) < n) n = static_cast<std::size_t>(shortBytes);
  const auto* p = static_cast<const unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      // What was stored before the disk filled still counts: if 6 of 10 bytes went out, the result
      // is 6 and writeAll turns it into DiskFull.
      if (isFullDisk(errno)) break;
      return failFd(errno, true, fd);
    }
    done += static_cast<std::size_t>(w);
  }
  return done;
}

Status writeAll(int fd, const void* buf, std::size_t n) {
  auto w = writeFile(fd, buf, n);
  if (!w) return Fail{w.error()};
  if (*w != n) return failWith(ErrorCode::DiskFull, ENOSPC);
  return ok();
}

Status writeAll(int fd, std::string_view bytes) { return writeAll(fd, bytes.data(), bytes.size()); }

Status seekFile(int fd, std::uint64_t offset) {
  // File offsets are signed, so a larger value would turn negative in the cast.
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return failWith(ErrorCode::TooLarge, EINVAL);
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return failFd(errno, false, fd);
  return ok();
}

Result<std::uint64_t> fileSize(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return failFd(errno, false, fd);
  return static_cast<std::uint64_t>(st.st_size);
}

Status truncateFile(int fd, std::uint64_t length) {
  // A truncation counts as a Write, so it shifts the numbering of a plan's later writes. Unlike
  // writeFile, it reports a full disk as a failure.
  if (int e = takeFault(FaultOp::Write)) return failFd(e, true, fd);
  int r;
  do {
    r = ::ftruncate(fd, static_cast<off_t>(length));
  } while (r != 0 && errno == EINTR);
  if (r != 0) return failFd(errno, true, fd);
  return ok();
}

Status syncFile(int fd) {
  if (int e = takeFault(FaultOp::Fsync)) return failFd(e, true, fd);
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  if (r != 0) return failFd(errno, true, fd);
  return ok();
}

Status syncDirectory(const std::string& dir) {
  // This shares the Fsync counter with syncFile; a plan numbers file and directory syncs in one
  // sequence.
  if (int e = takeFault(FaultOp::Fsync)) return failPath(e, true, dir);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failPath(errno, false, dir);
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  // The close below may change errno, so fsync's value is kept. It means something only when r is
  // not 0.
  int e = errno;
  ::close(fd);
  // Some file systems refuse fsync on a directory; that is not a failure
  // of the data.
  if (r != 0 && e != EINVAL && e != EROFS) return failPath(e, true, dir);
  return ok();
}

void closeFile(int& fd) {
  if (fd >= 0) ::close(fd);
  // With -1 stored, a second call does nothing, which lets UniqueFd close a descriptor already
  // released.
  fd = -1;
}

Status closeFileChecked(int& fd) {
  if (fd < 0) return ok();
  const int f = fd;
  // The caller's variable is cleared before anything can fail, so no error path leaves it holding
  // a number that may soon belong to another file.
  fd = -1;
  if (int e = takeFault(FaultOp::Close)) {
    ::close(f);
    return failFd(e, true, f);
  }
  // The descriptor is released even when close reports an error; EINTR
  // means the same on Linux, and a retry could close another file.
  if (::close(f) != 0 && errno != EINTR) return failPath(errno, true, std::string());
  return ok();
}

void deleteFile(const std::string& path) {
  // An injected fault leaves the file in place and, like a failed unlink, goes unreported.
  if (takeFault(FaultOp::Delete)) return;
  ::unlink(path.c_str());
}

Status renameFile(const std::string& oldPath, const std::string& newPath) {
  // Failures name the new path, so a critical error records the directory being written to.
  if (int e = takeFault(FaultOp::Rename)) return failPath(e, true, newPath);
  if (::rename(oldPath.c_str(), newPath.c_str()) != 0) return failPath(errno, true, newPath);
  return ok();
}

WriteTextStatus writeText(int fd, std::string_view text) {
  // A record left by an earlier call would otherwise be taken for a failure of this write.
  clearCriticalError();
  std::size_t len = 0;
  while (len < text.size() && text[len] != '\0') ++len;
  auto w = writeFile(fd, text.data(), len);
  // This test comes before the one on `w`, since a critical error also makes writeFile fail and
  // would be reported as a plain SystemError.
  if (criticalError().kind != 0) return WriteTextStatus::CriticalError;
  if (!w) {
    // errno is set again from the saved error, because calls made since the write may have changed
    // it.
    errno = w.error().sysErrno;
    return WriteTextStatus::SystemError;
  }
  if (*w < len) return WriteTextStatus::DiskFull;
  return WriteTextStatus::Ok;
}

std::string_view errorReason(const Error& e) {
  switch (e.code) {
    case ErrorCode::NotFound: return "No such file or directory";
    case ErrorCode::AccessDenied:
      // One code covers several causes, so the errno picks the wording: EISDIR can come from
      // regularOnly and ELOOP from noFollow.
      if (e.sysErrno == EISDIR) return "Is a directory";
      if (e.sysErrno == ELOOP) return "Is a symbolic link";
      return "Permission denied";
    case ErrorCode::WriteProtected: return "Read-only file system";
    case ErrorCode::NotReady: return "Device not ready";
    case ErrorCode::WriteFault: return "Write fault (input/output error)";
    case ErrorCode::ReadFault: return "Read fault (input/output error)";
    case ErrorCode::DiskFull: return "No space left on device";
    case ErrorCode::TooLarge: return e.sysErrno == ENAMETOOLONG ? "File name too long" : "Too large";
    case ErrorCode::OutOfMemory: return "Out of memory";
    case ErrorCode::Exists: return "File exists";
    case ErrorCode::Changed: return "Changed since it was read";
    case ErrorCode::BadInput: return "Malformed contents";
    case ErrorCode::NothingFound: return "Nothing found";
    case ErrorCode::Cancelled: return "Cancelled";
    case ErrorCode::LineTooLong: return "Line too long";
    case ErrorCode::None:
    case ErrorCode::Io: break;
  }
  // Codes without wording of their own end here, so the result is never empty.
  return "Input/output error";
}

}  // namespace kiro

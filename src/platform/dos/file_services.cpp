/*
 * Wraps Linux file calls so that failures come back as an Error holding a code and an errno. Many
 * operations first ask takeFault for a planned failure, then make the system call, and pass an
 * errno through failPath or failFd, which also fill the shared critical-error record. A search
 * runs from findFirstFile, which lists the directory into a FindBuffer, to findNextFile, which
 * uses the list up. Whole-file writes fill and sync a sibling file, give it the final name, then
 * sync the directory; that order keeps half-written contents from showing under the real name.
 */
#include "platform/dos/file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/sjis_text.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/fault_plan.h"

namespace kiro {
namespace {

// The path behind a descriptor, for the directory that the critical-error
// prompt names; "" when the system does not say.
std::string pathOfFd(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char buf[PATH_MAX];
  ssize_t n = ::readlink(link, buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

// The failure of a call that named `path`, with the critical-error record
// filled when the errno was a critical error.
Fail failPath(int err, bool writing, const std::string& path) {
  recordCriticalError(err, writing, path);
  return Fail{Error{errorCodeFromErrno(err, writing), err}};
}

// Looks the path up only when the errno counts as critical, since only the critical-error record
// needs it; err is a value, so the lookup cannot disturb it.
Fail failFd(int err, bool writing, int fd) {
  if (criticalCodeFromErrno(err, writing) >= 0) recordCriticalError(err, writing, pathOfFd(fd));
  return Fail{Error{errorCodeFromErrno(err, writing), err}};
}

int accessFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::Read: return O_RDONLY;
    case OpenMode::Write: return O_WRONLY;
    case OpenMode::ReadWrite: break;
  }
  return O_RDWR;
}

// A used-up quota and the file size limit count as a full disk too; writeFile reports these as a
// short count.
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
  do {
    fd = ::open(path.c_str(), flags, static_cast<mode_t>(perm));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failPath(errno, writing, path);
  if (options.regularOnly) {
    struct stat st {};
    bool statOk = ::fstat(fd, &st) == 0;
    if (!statOk || !S_ISREG(st.st_mode)) {
      // errno has to be read before close can overwrite it. A directory gives EISDIR, other
      // non-regular entries EACCES; openKeptFile takes both as a reason to look at the entry's
      // shape.
      int e = !statOk ? errno : S_ISDIR(st.st_mode) ? EISDIR : EACCES;
      ::close(fd);
      return Fail{Error{errorCodeFromErrno(e, writing), e}};
    }
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  return fd;
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// '*' any run of bytes, '?' any one byte; nothing else is special.
bool wildMatch(std::string_view pat, std::string_view name) {
  // On a mismatch the last '*' takes one more byte and matching restarts behind it, so only the
  // newest star is remembered. With "*.c" and "a.b.c" the star first takes "a", fails at 'b' after
  // the dot, grows to "a.b", then ".c" matches to the end.
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || pat[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

// The read-only bit comes from the owner's write bit, so it does not tell whether this process may
// write. Devices, FIFOs, sockets and dangling links count as system files of size 0.
void fillFromStat(const struct stat& st, std::string_view name, FindBuffer& buf) {
  buf.name.assign(name);
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= AttrDirectory;
  else if (S_ISREG(st.st_mode)) a |= AttrArchive;
  else a |= AttrSystem;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= AttrHidden;
  if ((st.st_mode & S_IWUSR) == 0) a |= AttrReadOnly;
  buf.attribute = a;
  toDosDateTime(st.st_mtime, buf.time, buf.date);
  buf.size64 = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  // The 32-bit size is capped instead of wrapped: a 5 GiB file has size64 5368709120 and size
  // 4294967295.
  buf.size = buf.size64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(buf.size64);
}

// stat, or lstat for a dangling symbolic link.
bool statEntry(const std::string& path, struct stat& st) {
  if (::stat(path.c_str(), &st) == 0) return true;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

Result<int> openFile(const std::string& path, OpenMode mode, OpenOptions options) {
  // An open reads the directory: EIO there is a read fault.
  return openWith(path, accessFlags(mode), 0, options, false);
}

// Exclusive fails if the name exists, even as a dangling link. Otherwise an existing file is
// emptied by the open and keeps its permission bits, since perm counts only for a new file.
Result<int> createFile(const std::string& path, CreateMode how, unsigned perm, OpenOptions options) {
  int flags = O_RDWR | O_CREAT | (how == CreateMode::Exclusive ? O_EXCL : O_TRUNC);
  // O_EXCL either makes a new regular file or fails, so a type check would find nothing.
  options.regularOnly = options.regularOnly && how != CreateMode::Exclusive;
  return openWith(path, flags, perm, options, true);
}

// Reads on after partial reads, so a count below n means end of file. An error after some bytes
// returns the error alone, although the file position has already moved.
Result<std::size_t> readFile(int fd, void* buf, std::size_t n) {
  if (int e = takeFault(FaultOp::Read)) return failFd(e, false, fd);
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return failFd(errno, false, fd);
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

// A full disk is no failure here but a count below n, so a caller has to compare the count, as
// writeAll and writeText do. Other errors fail even after part was written.
Result<std::size_t> writeFile(int fd, const void* buf, std::size_t n) {
  long shortBytes = -1;
  if (int e = takeFault(FaultOp::Write, &shortBytes)) {
    if (isFullDisk(e)) return std::size_t{0};
    return failFd(e, true, fd);
  }
  // The fault plan can cut the request: n = 100 with shortBytes = 10 writes 10 bytes and returns
  // 10, which writeAll turns into DiskFull.
  if (shortBytes >= 0 && static_cast<std::size_t>(shortBytes) < n) n = static_cast<std::size_t>(shortBytes);
  const auto* p = static_cast<const unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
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
  // A larger offset would turn negative in the signed off_t.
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

// A new or changed name is sure to last through a power cut only after its directory is synced, so
// createFileWhole and replaceFileWhole end with this call.
Status syncDirectory(const std::string& dir) {
  if (int e = takeFault(FaultOp::Fsync)) return failPath(e, true, dir);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failPath(errno, false, dir);
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  // Kept before close, which may change errno; it matters only when fsync failed.
  int e = errno;
  ::close(fd);
  // Some file systems refuse fsync on a directory; that is not a failure
  // of the data.
  if (r != 0 && e != EINVAL && e != EROFS) return failPath(e, true, dir);
  return ok();
}

void closeFile(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reports errors, unlike closeFile, since some file systems deliver a write error only at close.
// An fd below 0 counts as already closed; the caller's variable is -1 afterwards, on failure too.
Status closeFileChecked(int& fd) {
  if (fd < 0) return ok();
  const int f = fd;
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

namespace {

FileStatus statusOf(const struct stat& st) {
  FileStatus f;
  f.device = static_cast<std::uint64_t>(st.st_dev);
  f.inode = static_cast<std::uint64_t>(st.st_ino);
  f.size = static_cast<std::uint64_t>(st.st_size);
  f.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  f.uid = static_cast<std::uint32_t>(st.st_uid);
  f.gid = static_cast<std::uint32_t>(st.st_gid);
  f.type = S_ISREG(st.st_mode)   ? FileType::Regular
           : S_ISDIR(st.st_mode) ? FileType::Directory
           : S_ISLNK(st.st_mode) ? FileType::SymbolicLink
                                 : FileType::Other;
  return f;
}

}  // namespace

Result<FileStatus> statFile(int fd) {
  if (int e = takeFault(FaultOp::Stat)) return failFd(e, false, fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failFd(errno, false, fd);
  return statusOf(st);
}

// Follows symbolic links, so a dangling link fails here while statLink still describes the link
// itself.
Result<FileStatus> statPath(const std::string& path) {
  if (int e = takeFault(FaultOp::Stat)) return failPath(e, false, path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return failPath(errno, false, path);
  return statusOf(st);
}

Result<FileStatus> statLink(const std::string& path) {
  if (int e = takeFault(FaultOp::Stat)) return failPath(e, false, path);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return failPath(errno, false, path);
  return statusOf(st);
}

Result<std::string> resolvePath(const std::string& path) {
  if (int e = takeFault(FaultOp::Stat)) return failPath(e, false, path);
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return failPath(errno, false, path);
  std::string out(real);
  std::free(real);
  return out;
}

// Hands the kernel local copies of the offsets, so the descriptors' own positions stay put. To
// copy a whole range, a caller repeats the call with both offsets moved on by the count.
Result<std::size_t> copyFileRange(int inFd, std::uint64_t inOffset, int outFd, std::uint64_t outOffset,
                                  std::size_t n) {
  long shortBytes = -1;
  if (int e = takeFault(FaultOp::Write, &shortBytes)) return failFd(e, true, outFd);
  // A short write of the seam stands for a full disk, as on MS-DOS: the
  // bytes that fit are copied, then the disk is full.
  if (shortBytes == 0) return failWith(ErrorCode::DiskFull, ENOSPC);
  // For n = 4096 and shortBytes = 100, at most 100 bytes are requested, and DiskFull follows even
  // after they are copied.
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

// Promises nothing about the data being on disk; syncFile is still needed for that. With n = 0 the
// range runs to the end of the file.
void startWriteBack(int fd, std::uint64_t offset, std::uint64_t n) {
  (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
}

// Comes before changeMode when both are wanted, since a change of owner may clear the set-id bits.
// An id of 0xFFFFFFFF becomes -1 and leaves that id unchanged.
Status changeOwner(int fd, std::uint32_t uid, std::uint32_t gid) {
  if (int e = takeFault(FaultOp::Attributes)) return failFd(e, true, fd);
  if (::fchown(fd, static_cast<uid_t>(uid), static_cast<gid_t>(gid)) != 0) return failFd(errno, true, fd);
  return ok();
}

Status changeMode(int fd, std::uint32_t mode) {
  if (int e = takeFault(FaultOp::Attributes)) return failFd(e, true, fd);
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return failFd(errno, true, fd);
  return ok();
}

// Gives no result: success, a missing file, a refusal and a planned fault look alike to the
// caller.
void deleteFile(const std::string& path) {
  if (takeFault(FaultOp::Delete)) return;
  ::unlink(path.c_str());
}

// Replaces an existing newPath in one step. Both paths have to lie on the same file system; errors
// are recorded under newPath.
Status renameFile(const std::string& oldPath, const std::string& newPath) {
  if (int e = takeFault(FaultOp::Rename)) return failPath(e, true, newPath);
  if (::rename(oldPath.c_str(), newPath.c_str()) != 0) return failPath(errno, true, newPath);
  return ok();
}

Result<int> createUnnamedFile(const std::string& dir, unsigned perm) {
  if (int e = takeFault(FaultOp::Open)) {
    // Returned without recordCriticalError and with the code Io, so that no critical error arises
    // and unnamedUnsupported can recognise a missing feature.
    if (e == EOPNOTSUPP || e == EISDIR || e == EINVAL) return Fail{Error{ErrorCode::Io, e}};
    return failPath(e, true, dir);
  }
  int fd;
  do {
    fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(perm));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int e = errno;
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
  // ENOENT may also come from a missing directory in path; then the errno of this second try is
  // reported.
  if (r != 0 && errno == ENOENT) r = ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
  if (r != 0) {
    if (errno == EEXIST) return failWith(ErrorCode::Exists, EEXIST);
    return failPath(errno, true, path);
  }
  return ok();
}

// On true the lock stays held until an explicit unlock or the last close of the open file. A
// descriptor that already holds a lock has it converted to the new mode.
bool lockWithoutWaiting(int fd, LockMode mode) {
  int op = (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int r;
  do {
    r = ::flock(fd, op);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool setFileMark(int fd, const char* name, std::string_view value) {
  return ::fsetxattr(fd, name, value.data(), value.size(), 0) == 0;
}

bool hasFileMark(int fd, const char* name, std::string_view value) {
  char buf[64];
  if (value.size() > sizeof buf) return false;
  ssize_t n = ::fgetxattr(fd, name, buf, sizeof buf);
  // Lengths are compared first, so a stored "yesterday" (9 bytes) does not pass for "yes" (3). A
  // missing attribute, or one longer than the buffer, gives -1, which equals no size.
  return n == static_cast<ssize_t>(value.size()) && std::memcmp(buf, value.data(), value.size()) == 0;
}

void removeFileMark(int fd, const char* name) { (void)::fremovexattr(fd, name); }

WriteTextStatus writeText(int fd, std::string_view text) {
  // Has to come first: the check after the write reads the shared record, and an older critical
  // error would be blamed on this write.
  clearCriticalError();
  std::size_t len = 0;
  while (len < text.size() && text[len] != '\0') ++len;
  auto w = writeFile(fd, text.data(), len);
  // Asked before w, since a critical error makes w a failure too and would otherwise come out as
  // SystemError.
  if (criticalError().kind != 0) return WriteTextStatus::CriticalError;
  if (!w) {
    errno = w.error().sysErrno;
    return WriteTextStatus::SystemError;
  }
  if (*w < len) return WriteTextStatus::DiskFull;
  return WriteTextStatus::Ok;
}

// Wildcards count only behind the last slash. The directory is read into pending_ and closed
// before the first entry is returned, so later changes do not disturb the list and no handle stays
// open if the caller stops early.
Status findFirstFile(const std::string& pattern, FindBuffer& buf) {
  auto slash = pattern.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  std::string namePat = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  // Without this, "*.*" would match only names with a dot; on DOS it means every file.
  if (namePat == "*.*") namePat = "*";
  buf.dir_ = dir;
  buf.pending_.clear();
  buf.next_ = 0;
  if (namePat.empty()) return failWith(ErrorCode::NotFound, ENOENT);
  if (!hasWildcard(namePat)) {
    // A plain name: the entry itself, as the directory search finds it.
    buf.pending_.push_back(namePat);
    return findNextFile(buf);
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return failPath(errno, false, dir);
  bool root = dir == "/";
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (root && name == "..") continue;
    if (wildMatch(namePat, name)) buf.pending_.emplace_back(name);
  }
  ::closedir(d);
  return findNextFile(buf);
}

// Moves next_ on before looking at the entry, so a vanished one is not tried again. The reference
// into pending_ stays good because fillFromStat changes other fields only.
Status findNextFile(FindBuffer& buf) {
  while (buf.next_ < buf.pending_.size()) {
    const std::string& name = buf.pending_[buf.next_++];
    struct stat st;
    if (!statEntry(buf.dir_ + name, st)) continue;  // vanished since the listing
    fillFromStat(st, name, buf);
    return ok();
  }
  return failWith(ErrorCode::NotFound, ENOENT);
}

Status findEntry(const std::string& path, FindBuffer& buf) {
  struct stat st;
  if (!statEntry(path, st)) return failPath(errno, false, path);
  fillFromStat(st, fileNameOf(path), buf);
  return ok();
}

// Packs local time into the DOS bit fields. For tm_year 124, tm_mon 2, tm_mday 15 at 13:45:30,
// time is (13 << 11) | (45 << 5) | 15 = 0x6DAF and date is (44 << 9) | (3 << 5) | 15 = 0x586F.
// Seconds are halved to fit five bits, so odd ones are lost.
void toDosDateTime(std::time_t t, std::uint16_t& time, std::uint16_t& date) {
  struct tm tm {};
  if (!::localtime_r(&t, &tm) || tm.tm_year < 80) {
    // Times before 1980 do not fit the format and become midnight on 1 January 1980.
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  int year = tm.tm_year - 80;
  // The year has seven bits, so anything after 2107 stays at 127.
  if (year > 127) year = 127;
  time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = static_cast<std::uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

Result<std::uint64_t> diskFree64(const std::string& path) {
  struct statvfs vs;
  if (::statvfs(path.empty() ? "." : path.c_str(), &vs) != 0) return failPath(errno, false, path);
  // f_bavail counts the blocks an unprivileged user may take, in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4096000.
  return static_cast<std::uint64_t>(vs.f_bavail) * static_cast<std::uint64_t>(vs.f_frsize);
}

Result<std::uint32_t> diskFree(const std::string& path) {
  auto r = diskFree64(path);
  if (!r) return Fail{r.error()};
  return *r > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(*r);
}

Result<std::string> currentDir() {
  std::string buf(PATH_MAX, '\0');
  if (!::getcwd(buf.data(), buf.size())) return failFromErrno();
  // Cuts the buffer to what getcwd wrote; without it the slash would go behind the zero padding.
  buf.resize(std::strlen(buf.c_str()));
  addSlash(buf);
  return buf;
}

Status changeDir(const std::string& path) {
  if (::chdir(path.c_str()) != 0) return failPath(errno, false, path);
  return ok();
}

void addSlash(std::string& path) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
}

void removeTrailingSlash(std::string& path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
}

std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Works on the text alone, so a symbolic link before ".." is not followed. "/a/./b//../c" grows to
// "/a", then "/a/b", falls back to "/a" and ends as "/a/c". A ".." at the root has nothing to cut
// and stays there.
std::string foldPath(std::string_view path) {
  std::string out;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "..") {
      std::size_t cut = out.rfind('/');
      out.resize(cut == std::string::npos ? 0 : cut);
    } else if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    i = j + 1;
  }
  return out.empty() ? std::string("/") : out;
}

Result<std::string> fullPathOf(const std::string& path) {
  if (!path.empty() && path[0] == '/') return foldPath(path);
  auto cwd = currentDir();
  if (!cwd) return Fail{cwd.error()};
  // currentDir ends its result with a slash, so the two can be joined directly.
  return foldPath(*cwd + path);
}

// The code chooses the text, and the errno refines it where one code covers several causes, such
// as a directory or a link under AccessDenied.
std::string_view errorReason(const Error& e) {
  switch (e.code) {
    case ErrorCode::NotFound: return "No such file or directory";
    case ErrorCode::AccessDenied:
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
  return "Input/output error";
}

// Lays a name out in 12 columns, split at the last dot. When fitText keeps both parts whole, "a.c"
// becomes "a", seven spaces, ".c" and two spaces. A name that starts with a dot is treated as one
// piece.
std::string padFileName(std::string_view name) {
  std::string out;
  if (!name.empty() && name[0] == '.') {
    out.assign(name.substr(0, fitText(name, 12)));
  } else {
    auto dot = name.rfind('.');
    std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
    out.assign(base.substr(0, fitText(base, 8)));
    out.resize(8, ' ');
    if (dot != std::string_view::npos) {
      out.push_back('.');
      std::string_view ext = name.substr(dot + 1);
      out.append(ext.substr(0, fitText(ext, 3)));
    }
  }
  out.resize(12, ' ');
  return out;
}

// Kept files: KIRO.CFG and KIRO.ID.

namespace {

std::string systemText(int err) { return std::strerror(err); }

// The reason for an entry that is there but is not a regular file.
std::string shapeReason(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (S_ISFIFO(st.st_mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "is a socket, not a regular file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not a regular file";
  return "is not a regular file";
}

// No write bit for anyone: the user made the file read-only on purpose.
bool writeBitsOff(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// A new file ".<name>.XXXXXX" beside `target`, mode 0600.
Result<int> makeSiblingFile(const std::string& target, std::string& tmpPath) {
  // Lies in the target's own directory so that link and rename stay within one file system.
  tmpPath = directoryOf(target) + "." + fileNameOf(target) + ".XXXXXX";
  if (int e = takeFault(FaultOp::Open)) return failPath(e, true, target);
  int fd = ::mkostemp(tmpPath.data(), O_CLOEXEC);
  if (fd < 0) return failPath(errno, true, target);
  return fd;
}

Status fillAndSync(int fd, std::string_view bytes) {
  KIRO_TRY(writeAll(fd, bytes));
  // Synced before the caller gives the file its name, so that after a crash the name does not lead
  // to missing contents.
  return syncFile(fd);
}

// Closes and removes a new file that did not take its place.
void discardSibling(int& fd, const std::string& tmpPath) {
  closeFile(fd);
  ::unlink(tmpPath.c_str());
}

}  // namespace

// Tries read-write first and falls back to read-only when refused. A missing file is a success
// with missing set and why empty; a failure puts the reason into why. The caller closes kept.fd.
Result<KeptFile> openKeptFile(const std::string& path, std::string& why) {
  why.clear();
  KeptFile kept;
  auto fd = openFile(path, OpenMode::ReadWrite, OpenOptions{.regularOnly = true});
  if (!fd) {
    int err = fd.error().sysErrno;
    struct stat st {};
    if (err == ENOENT) {
      // open reports ENOENT for a dangling link as well; lstat looks at the entry itself and tells
      // the two apart.
      if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        kept.missing = true;
        return kept;
      }
      if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        why = "is a symbolic link to " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) +
              ", which does not exist";
        return Fail{fd.error()};
      }
    }
    if (err == ENOTDIR) {
      why = "cannot be opened: a part of its directory's path is not a directory";
      return Fail{fd.error()};
    }
    bool refused = err == EACCES || err == EPERM || err == EROFS || err == EISDIR;
    // Errors other than a refusal end here, as does an entry that stat cannot reach; past this
    // point st is filled.
    if (!refused || ::stat(path.c_str(), &st) != 0) {
      why = keptFailReason("opened", fd.error());
      return Fail{fd.error()};
    }
    if (!S_ISREG(st.st_mode)) {
      why = shapeReason(st);
      return failWith(ErrorCode::AccessDenied, S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    }
    // Not writable: read and used all the same.
    auto ro = openFile(path, OpenMode::Read, OpenOptions{.regularOnly = true});
    if (!ro) {
      why = keptFailReason("read", ro.error());
      return Fail{ro.error()};
    }
    clearCriticalError();  // a read-only file system was no disk failure
    kept.fd = *ro;
    kept.readOnly = true;
  } else {
    kept.fd = *fd;
  }
  struct stat st {};
  if (::fstat(kept.fd, &st) == 0) {
    kept.size = static_cast<std::uint64_t>(st.st_size);
    // Without write bits the file counts as read-only even when it was opened for writing, as root
    // can do.
    kept.readOnly = kept.readOnly || writeBitsOff(st);
  }
  return kept;
}

std::string keptCreateReason(const Error& e) {
  switch (e.sysErrno) {
    case ENOENT: return "cannot be created: its directory does not exist and could not be made";
    case ENOTDIR: return "cannot be created: a part of its directory's path is not a directory";
    default: return keptFailReason("created", e);
  }
}

std::string keptFailReason(std::string_view what, const Error& e) {
  // An Error without an errno still needs a system text: DiskFull takes ENOSPC, the rest EIO.
  int err = e.sysErrno ? e.sysErrno : e.code == ErrorCode::DiskFull ? ENOSPC : EIO;
  return "cannot be " + std::string(what) + ": " + systemText(err);
}

// Judges the path without opening it, so a FIFO cannot block. Stat errors other than ENOENT leave
// shape at its initial value, and err holds the cause.
KeptFileState keptFileState(const std::string& path) {
  KeptFileState k;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    k.err = errno;
    if (k.err == ENOENT) k.shape = ::lstat(path.c_str(), &st) == 0 ? KeptShape::DanglingLink : KeptShape::Missing;
    return k;
  }
  if (!S_ISREG(st.st_mode)) {
    k.shape = KeptShape::NotRegular;
    return k;
  }
  k.shape = KeptShape::Regular;
  k.size = static_cast<std::uint64_t>(st.st_size);
  k.writable = !writeBitsOff(st) && ::access(path.c_str(), W_OK) == 0;
  return k;
}

bool mayWriteFile(const std::string& path) {
  KeptFileState k = keptFileState(path);
  return k.shape == KeptShape::Regular && k.writable;
}

// Writes and syncs a sibling, links it to path, removes the sibling's name and syncs the
// directory. The returned descriptor was opened on the sibling and leads to the same file; it
// stands behind the written bytes, and the caller closes it.
Result<int> createFileWhole(const std::string& path, std::string_view bytes) {
  std::string tmp;
  auto made = makeSiblingFile(path, tmp);
  if (!made) return Fail{made.error()};
  int fd = *made;
  Status st = fillAndSync(fd, bytes);
  if (st) {
    if (int e = takeFault(FaultOp::Rename)) {
      st = failPath(e, true, path);
    } else if (::link(tmp.c_str(), path.c_str()) != 0) {
      int e = errno;
      struct stat there {};
      // link does not replace an existing name, but rename does; lstat keeps the fallback away
      // from a name found there although link reported another errno.
      if (e == EEXIST || ::lstat(path.c_str(), &there) == 0) {
        st = failWith(ErrorCode::Exists, EEXIST);
      } else if (e != EPERM && e != EOPNOTSUPP && e != ENOSYS) {
        st = failPath(e, true, path);
      } else if (::rename(tmp.c_str(), path.c_str()) != 0) {
        // A file system without hard links: the rename is one step too.
        st = failPath(errno, true, path);
      }
    }
  }
  // After a link both names lead to the file; after a rename the first is gone.
  ::unlink(tmp.c_str());
  if (!st) {
    closeFile(fd);
    return Fail{st.error()};
  }
  // The file already stands at path here, so a failed directory sync returns an error but leaves
  // it there.
  if (Status d = syncDirectory(directoryOf(path)); !d) {
    closeFile(fd);
    return Fail{d.error()};
  }
  return fd;
}

// Needs an existing file; realpath keeps a symbolic link in place and replaces the file behind it.
// The result is a new inode: descriptors and locks on the old one stay with the old contents, so a
// caller goes on with the returned fd.
Result<int> replaceFileWhole(const std::string& path, std::string_view bytes) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return failPath(errno, true, path);
  std::string target(real);
  std::free(real);
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0) return failPath(errno, true, target);
  std::string tmp;
  auto made = makeSiblingFile(target, tmp);
  if (!made) return Fail{made.error()};
  int fd = *made;
  // The new file stands in for the old one: its owner where allowed, then
  // its permission bits (a change of owner may clear some).
  bool sameOwner = ::fchown(fd, old.st_uid, old.st_gid) == 0;
  (void)sameOwner;  // without the right to give it away the file stays the user's
  (void)::fchmod(fd, old.st_mode & 0777);
  // Owner and bits are set before this sync, so they reach the disk with the contents, ahead of
  // the rename.
  Status st = fillAndSync(fd, bytes);
  if (st) st = renameFile(tmp, target);
  if (!st) {
    discardSibling(fd, tmp);
    return Fail{st.error()};
  }
  if (Status d = syncDirectory(directoryOf(target)); !d) {
    closeFile(fd);
    return Fail{d.error()};
  }
  return fd;
}

// fd_ is set only when the lock was had, and locked() and the destructor go by it. The descriptor
// stays the caller's and has to remain open while this object lives.
FileLock::FileLock(int fd, LockMode mode) {
  int op = mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH;
  int r;
  do {
    r = ::flock(fd, op);
  } while (r != 0 && errno == EINTR);
  if (r == 0) fd_ = fd;
  else err_ = errno;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

}  // namespace kiro

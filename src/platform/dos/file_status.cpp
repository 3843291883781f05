/*
 * Reads and changes what the system keeps about an open file or a path. The three stat lookups
 * share one route: a planned fault is returned first as if the system had failed, then the call
 * runs and statusOf converts its record. Changes of owner and mode take the same fault step, while
 * the marks bypass it and report no error code.
 */
#include "platform/dos/file_status.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos/fault_plan.h"
#include "platform/dos/file_errors.h"

namespace kiro {
namespace {

FileStatus statusOf(const struct stat& st) {
  FileStatus f;
  f.device = static_cast<std::uint64_t>(st.st_dev);
  f.inode = static_cast<std::uint64_t>(st.st_ino);
  f.size = static_cast<std::uint64_t>(st.st_size);
  // The mask drops the file type bits, so 0100644 becomes 0644; the type below needs the unmasked
  // value.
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
  // Given a null buffer, realpath allocates the result, which is copied and then freed here.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return failPath(errno, false, path);
  std::string out(real);
  std::free(real);
  return out;
}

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

bool setFileMark(int fd, const char* name, std::string_view value) {
  return ::fsetxattr(fd, name, value.data(), value.size(), 0) == 0;
}

bool hasFileMark(int fd, const char* name, std::string_view value) {
  char buf[64];
  // A mark over 64 bytes is never recognised, even if setFileMark stored it.
  if (value.size() > sizeof buf) return false;
  ssize_t n = ::fgetxattr(fd, name, buf, sizeof buf);
  // A missing mark, or a stored one longer than the buffer, gives -1, so the length test fails
  // before memcmp runs.
  return n == static_cast<ssize_t>(value.size()) && std::memcmp(buf, value.data(), value.size()) == 0;
}

void removeFileMark(int fd, const char* name) { (void)::fremovexattr(fd, name); }

}  // namespace kiro

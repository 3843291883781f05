#include "platform/dos/kept_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos/critical_error.h"
#include "platform/dos/fault_plan.h"
#include "platform/dos/file_errors.h"
#include "platform/dos/file_io.h"
#include "platform/dos/path_names.h"

namespace kiro {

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
  tmpPath = directoryOf(target) + "." + fileNameOf(target) + ".XXXXXX";
  if (int e = takeFault(FaultOp::Open)) return failPath(e, true, target);
  int fd = ::mkostemp(tmpPath.data(), O_CLOEXEC);
  if (fd < 0) return failPath(errno, true, target);
  return fd;
}

Status fillAndSync(int fd, std::string_view bytes) {
  KIRO_TRY(writeAll(fd, bytes));
  return syncFile(fd);
}

// Closes and removes a new file that did not take its place.
void discardSibling(int& fd, const std::string& tmpPath) {
  closeFile(fd);
  ::unlink(tmpPath.c_str());
}

}  // namespace

Result<KeptFile> openKeptFile(const std::string& path, std::string& why) {
  why.clear();
  KeptFile kept;
  auto fd = openFile(path, OpenMode::ReadWrite, OpenOptions{.regularOnly = true});
  if (!fd) {
    int err = fd.error().sysErrno;
    struct stat st {};
    if (err == ENOENT) {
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
  int err = e.sysErrno ? e.sysErrno : e.code == ErrorCode::DiskFull ? ENOSPC : EIO;
  return "cannot be " + std::string(what) + ": " + systemText(err);
}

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
  if (Status d = syncDirectory(directoryOf(path)); !d) {
    closeFile(fd);
    return Fail{d.error()};
  }
  return fd;
}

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

}  // namespace kiro

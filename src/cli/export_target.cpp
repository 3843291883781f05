#include "cli/export_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "msgops/shell_log.h"
#include "platform/dos/file_io.h"
#include "platform/dos/path_names.h"

namespace kiro {

namespace {

std::string systemReason(int err) { return std::strerror(err); }

unsigned currentUmask() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// The file behind a link, so that replacing it keeps the link; a name
// that leads nowhere is replaced itself.
std::string resolved(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string r(real);
  std::free(real);
  return r;
}

std::string directoryPart(const std::string& path) {
  std::string d = directoryOf(path);
  return d.empty() ? std::string(".") : d;
}

}  // namespace

ExportTarget::~ExportTarget() {
  if (ownFd_) ::close(fd_);
  if (!tmpName_.empty()) ::unlink(tmpName_.c_str());
}

bool ExportTarget::open(const std::string& path, bool force, int stdoutFd, int logFd, int errFd) {
  path_ = path;
  struct stat log {};
  const bool haveLog = ::fstat(logFd, &log) == 0;
  auto isLog = [&](const struct stat& st) { return haveLog && st.st_dev == log.st_dev && st.st_ino == log.st_ino; };
  if (path.empty() || path == "-") {
    // Standard output sent to the log (">> LOG") would write into the log.
    struct stat out {};
    if (::fstat(stdoutFd, &out) == 0 && isLog(out)) {
      writeShellError(errFd, "", "standard output is the log itself; send it elsewhere");
      return false;
    }
    fd_ = stdoutFd;
    mode_ = Mode::Stream;
    return true;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int e = errno;
    struct stat link {};
    if (e != ENOENT) {
      writeShellError(errFd, path, systemReason(e));
      return false;
    }
    target_ = path;
    if (::lstat(path.c_str(), &link) != 0) {
      mode_ = Mode::Create;
      return openTemporary(errFd);
    }
    // A link that leads nowhere still holds the name.
    if (!force) {
      writeShellError(errFd, path, "exists (a link to nothing); give --force to replace it");
      return false;
    }
    oldMode_ = 0666u & ~currentUmask();
    oldUid_ = ::getuid();
    oldGid_ = ::getgid();
    mode_ = Mode::Replace;
    return openTemporary(errFd);
  }
  if (isLog(st)) {
    writeShellError(errFd, path, "is the log itself; name another output file");
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    writeShellError(errFd, path, "is a directory; name an output file");
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    // A FIFO, a terminal or another device: written into as it is.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      writeShellError(errFd, path, systemReason(errno));
      return false;
    }
    fd_ = fd;
    ownFd_ = true;
    mode_ = Mode::Stream;
    return true;
  }
  if (!force) {
    writeShellError(errFd, path, "exists; give --force to replace it");
    return false;
  }
  target_ = resolved(path);
  oldMode_ = st.st_mode & 07777;
  oldUid_ = st.st_uid;
  oldGid_ = st.st_gid;
  mode_ = Mode::Replace;
  return openTemporary(errFd);
}

// The new file is made unnamed in the target's directory where the system
// can, so that nothing is left behind even when the export is killed; it
// gets its name only when it is complete.
bool ExportTarget::openTemporary(int errFd) {
  const std::string dir = directoryPart(target_);
  const unsigned perm = mode_ == Mode::Replace ? oldMode_ : (0666u & ~currentUmask());
  int fd = ::access("/proc/self/fd", X_OK) == 0 ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
  if (fd < 0) {
    tmpName_ = dir + "/." + fileNameOf(target_) + ".XXXXXX";
    fd = ::mkostemp(tmpName_.data(), O_CLOEXEC);
    if (fd < 0) {
      const int e = errno;
      tmpName_.clear();
      writeShellError(errFd, path_, "cannot be made: " + systemReason(e));
      return false;
    }
  }
  if (mode_ == Mode::Replace) (void)::fchown(fd, oldUid_, oldGid_);  // where allowed
  (void)::fchmod(fd, perm);
  fd_ = fd;
  ownFd_ = true;
  return true;
}

bool ExportTarget::commit(int errFd) {
  if (mode_ == Mode::Stream) return true;
  auto fail = [&](const std::string& why) {
    writeShellError(errFd, path_, why);
    return false;
  };
  if (::fsync(fd_) != 0) return fail("cannot be written: " + systemReason(errno));
  // An unnamed file is linked in through its descriptor.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (tmpName_.empty() && mode_ == Mode::Replace) {
    for (int attempt = 0; attempt < 100 && tmpName_.empty(); ++attempt) {
      std::string name = directoryPart(target_) + "/." + fileNameOf(target_) + ".kiro" + std::to_string(::getpid()) +
                         "-" + std::to_string(attempt);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) tmpName_ = name;
      else if (errno != EEXIST) return fail("cannot be made: " + systemReason(errno));
    }
    if (tmpName_.empty()) return fail("cannot be made: no free temporary name");
  }
  if (mode_ == Mode::Create) {
    const int made = tmpName_.empty()
                         ? ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW)
                         : ::link(tmpName_.c_str(), target_.c_str());
    // Someone made the name while the export ran: it is theirs.
    if (made != 0) return fail(errno == EEXIST ? "was made by another program meanwhile; nothing written"
                                               : "cannot be made: " + systemReason(errno));
  } else if (::rename(tmpName_.c_str(), target_.c_str()) != 0) {
    return fail("cannot be replaced: " + systemReason(errno));
  } else {
    tmpName_.clear();
  }
  (void)syncDirectory(directoryPart(target_));
  return true;
}

}  // namespace kiro

#include "platform/dos/open_writers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kiro {

namespace {

bool isNumber(const char* s) {
  if (*s == '\0') return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// The whole of a small file under /proc, at most `size` - 1 bytes, NUL-ended.
bool readSmall(int dirFd, const char* name, char* buf, std::size_t size) {
  int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t got = 0;
  while (got + 1 < size) {
    ssize_t n = ::read(fd, buf + got, size - 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  buf[got] = '\0';
  return got > 0;
}

// Whether descriptor `fd` of the process whose /proc directory is `pidFd`
// was opened for writing: the access mode in the "flags:" line (octal) of
// its fdinfo entry.
bool openForWriting(int pidFd, const char* fd) {
  const std::string path = std::string("fdinfo/") + fd;
  char info[512];
  if (!readSmall(pidFd, path.c_str(), info, sizeof info)) return false;
  const char* flags = std::strstr(info, "flags:");
  if (!flags) return false;
  unsigned long bits = std::strtoul(flags + 6, nullptr, 8);
  return (bits & O_ACCMODE) != O_RDONLY;
}

// The descriptors of one process: the first that leads to the file and
// was opened for writing.
bool holdsForWriting(int pidFd, std::uint64_t device, std::uint64_t inode) {
  int fdDir = ::openat(pidFd, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdDir < 0) return false;  // another user's process, or gone
  DIR* d = ::fdopendir(fdDir);
  if (!d) {
    ::close(fdDir);
    return false;
  }
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    if (!isNumber(e->d_name)) continue;
    struct stat st {};
    // The entry is a link to the open file: stat follows it to that file,
    // even when no name leads to the file any more.
    if (::fstatat(fdDir, e->d_name, &st, 0) != 0) continue;
    if (static_cast<std::uint64_t>(st.st_dev) != device || static_cast<std::uint64_t>(st.st_ino) != inode) continue;
    if (openForWriting(pidFd, e->d_name)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

namespace {

enum class LeaseAnswer : std::uint8_t { NoWriter, Writer, CannotTell };

LeaseAnswer askForReadLease(int fd) {
  // A lease broken in the instant it is held would be told with SIGIO,
  // which ends a program by default: it is ignored meanwhile.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGIO, &ignore, &previous);
  LeaseAnswer answer;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    answer = LeaseAnswer::NoWriter;
  } else {
    answer = errno == EAGAIN ? LeaseAnswer::Writer : LeaseAnswer::CannotTell;
  }
  sigaction(SIGIO, &previous, nullptr);
  return answer;
}

// Whether this process itself has the file open for writing.
bool selfHoldsForWriting(std::uint64_t device, std::uint64_t inode) {
  int self = ::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (self < 0) return false;
  bool holds = holdsForWriting(self, device, inode);
  ::close(self);
  return holds;
}

}  // namespace

WriterCheck checkOtherWriters(int fd, std::uint64_t device, std::uint64_t inode) {
  WriterCheck check;
  const LeaseAnswer lease = askForReadLease(fd);
  if (lease == LeaseAnswer::NoWriter) return check;
  check.writer = findOtherWriter(device, inode);
  check.held = check.writer.has_value() ||
               (lease == LeaseAnswer::Writer && !selfHoldsForWriting(device, inode));
  return check;
}

std::optional<OpenWriter> findOtherWriter(std::uint64_t device, std::uint64_t inode) {
  DIR* proc = ::opendir("/proc");
  if (!proc) return std::nullopt;
  const int self = static_cast<int>(::getpid());
  std::optional<OpenWriter> writer;
  while (dirent* e = ::readdir(proc)) {
    if (!isNumber(e->d_name)) continue;
    const int pid = std::atoi(e->d_name);
    if (pid == self) continue;
    int pidFd = ::openat(::dirfd(proc), e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pidFd < 0) continue;
    if (holdsForWriting(pidFd, device, inode)) {
      writer = OpenWriter{pid, {}};
      char comm[32];
      if (readSmall(pidFd, "comm", comm, sizeof comm)) {
        writer->name = comm;
        if (!writer->name.empty() && writer->name.back() == '\n') writer->name.pop_back();
      }
    }
    ::close(pidFd);
    if (writer) break;
  }
  ::closedir(proc);
  return writer;
}

}  // namespace kiro

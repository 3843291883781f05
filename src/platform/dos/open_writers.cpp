#include "platform/dos/open_writers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

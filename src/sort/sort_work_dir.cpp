#include "sort/sort_work_dir.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "sort/title_sort.h"

namespace kiro {
namespace {

std::string& workDirOverride() {
  static std::string dir;
  return dir;
}

int& readFailCountdown() {
  static int n = 0;
  return n;
}

std::string defaultWorkDir() {
  // FIXME: the private work directory of the dos layer once it is in.
  for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "/tmp";
}

}  // namespace

void setSortWorkDirectory(std::string dir) { workDirOverride() = std::move(dir); }

std::string sortWorkFilePath() {
  std::string dir = workDirOverride().empty() ? defaultWorkDir() : workDirOverride();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + "KIROSORT.TMP";
}

void failSortReadAt(int n) { readFailCountdown() = n; }

Status readSortWorkFile(int fd, std::byte* p, std::size_t n) {
  if (readFailCountdown() > 0 && --readFailCountdown() == 0) return failWith(ErrorCode::ReadFault, EIO);
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      return failFromErrno(false);
    }
    if (r == 0) return failWith(ErrorCode::ReadFault);  // the file came back short
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return ok();
}

}  // namespace kiro

#include "platform/dos/file_errors.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "platform/dos/critical_error.h"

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

}  // namespace

Fail failPath(int err, bool writing, const std::string& path) {
  recordCriticalError(err, writing, path);
  return Fail{Error{errorCodeFromErrno(err, writing), err}};
}

Fail failFd(int err, bool writing, int fd) {
  if (criticalCodeFromErrno(err, writing) >= 0) recordCriticalError(err, writing, pathOfFd(fd));
  return Fail{Error{errorCodeFromErrno(err, writing), err}};
}

}  // namespace kiro

/*
 * Takes flock locks on descriptors that the caller owns, starting again after a signal:
 * lockWithoutWaiting leaves the lock held on return, while FileLock waits and unlocks when
 * destroyed, if it got one.
 */
#include "platform/dos/file_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace kiro {

bool lockWithoutWaiting(int fd, LockMode mode) {
  int op = (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int r;
  do {
    r = ::flock(fd, op);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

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

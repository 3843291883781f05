#pragma once

#include <cstdint>

// Advisory locks on whole open files (flock): they go with the
// descriptor's last close, and two processes that open the file each on
// their own exclude each other.
namespace kiro {

enum class LockMode : std::uint8_t { Shared, Exclusive };

// Without waiting: true when the lock is had, false when another open file
// holds a conflicting one (or the system refuses locks).
bool lockWithoutWaiting(int fd, LockMode mode);

// A lock waited for; released when the object goes. `locked()` is false
// when the system refused the lock.
class FileLock {
 public:
  FileLock(int fd, LockMode mode);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return fd_ >= 0; }
  int error() const { return err_; }

 private:
  int fd_ = -1;
  int err_ = 0;
};

}  // namespace kiro

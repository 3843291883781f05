#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// The MS-DOS handle functions over POSIX: open, create, read, write, seek,
// sync, close, delete and rename. Every call of the file services (this
// header and the other file_*.h, directory_listing.h, kept_files.h):
// retries EINTR, maps errno through errorCodeFromErrno, fills the
// critical-error record for the errnos that were critical errors on MS-DOS
// (critical_error.h), and goes through the fault-injection seam of
// fault_plan.h first. Descriptors are opened close-on-exec so child
// programs never inherit the log or KIRO.CFG.
namespace kiro {

enum class OpenMode : std::uint8_t { Read, ReadWrite, Write };

// How a path is opened.
struct OpenOptions {
  bool noFollow = false;     // refuse a symbolic link as the last component (ELOOP -> AccessDenied)
  bool regularOnly = false;  // refuse a directory, device or FIFO without blocking on it (AccessDenied)
};

// Opens an existing file. Fails NotFound, AccessDenied, ... (and the
// critical codes).
Result<int> openFile(const std::string& path, OpenMode mode, OpenOptions options = {});

enum class CreateMode : std::uint8_t {
  Truncate,   // make it, or empty an existing file
  Exclusive,  // make it; an existing name (a link included) fails Exists
};

// Creates a file for reading and writing with permission bits `perm`
// (before the umask). Exclusive never follows a symbolic link.
Result<int> createFile(const std::string& path, CreateMode how, unsigned perm = 0666, OpenOptions options = {});

// Reads up to n bytes, looping until n bytes or end of file; the count may
// be short only at the end of the file.
Result<std::size_t> readFile(int fd, void* buf, std::size_t n);

// Writes n bytes, looping over partial writes. A full disk (ENOSPC, EDQUOT,
// EFBIG) is not an error here: the count is short, as on MS-DOS. Any other
// error fails.
Result<std::size_t> writeFile(int fd, const void* buf, std::size_t n);

// writeFile that also fails DiskFull on a short count.
Status writeAll(int fd, const void* buf, std::size_t n);
Status writeAll(int fd, std::string_view bytes);

// Moves the file position to `offset` from the start.
Status seekFile(int fd, std::uint64_t offset);
// The current size of an open file.
Result<std::uint64_t> fileSize(int fd);
// Sets the file's length.
Status truncateFile(int fd, std::uint64_t length);

// fsync of the file's data and metadata.
Status syncFile(int fd);
// fsync of a directory (after a rename into it).
Status syncDirectory(const std::string& dir);

// Closes fd if it is open and sets it to -1.
void closeFile(int& fd);
// The same for a file just written: the close's error (a write the system
// could only report then, on a network file system for one) fails the
// call. The descriptor is gone either way.
Status closeFileChecked(int& fd);

// Owns a descriptor; closes it when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { closeFile(fd_); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
      closeFile(fd_);
      fd_ = o.release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_ = -1;
};

// Deletes a file; errors are ignored, as MS-DOS's function 41h was used.
void deleteFile(const std::string& path);

// rename(2): replaces `newPath` in one step if it exists.
Status renameFile(const std::string& oldPath, const std::string& newPath);

// The three failure reasons of writeText.
enum class WriteTextStatus : std::uint8_t {
  Ok,
  SystemError,    // the system reported an error (its code in errno)
  CriticalError,  // a critical error was recorded (MS-DOS reason FFFFh)
  DiskFull,       // fewer bytes written than asked (MS-DOS reason 0)
};

// Clears the critical-error record, then writes the bytes of `text` (up to
// its first NUL, as strlen) to fd.
WriteTextStatus writeText(int fd, std::string_view text);

// A short English reason for a failure of the file services, for messages
// on standard error (the screen picks its own notices from the code).
std::string_view errorReason(const Error& e);

}  // namespace kiro

#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// The MS-DOS handle functions over POSIX. Every call here: retries EINTR,
// maps errno through errorCodeFromErrno, fills the critical-error record for
// the errnos that were critical errors on MS-DOS (critical_error.h), and goes
// through the fault-injection seam of fault_plan.h first. Descriptors are
// opened close-on-exec so child programs never inherit the log or KIRO.CFG.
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

enum class FileType : std::uint8_t { Regular, Directory, SymbolicLink, Other };
enum class LockMode : std::uint8_t { Shared, Exclusive };

// What replacing a file in place needs to know of it and of its stand-in.
struct FileStatus {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::uint32_t mode = 0;  // permission bits (07777)
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  FileType type = FileType::Regular;

  // The same file: device and inode.
  bool sameFile(const FileStatus& o) const { return device == o.device && inode == o.inode; }
};
// fstat of an open file; stat of a path (through symbolic links); lstat of
// a path (a symbolic link as itself).
Result<FileStatus> statFile(int fd);
Result<FileStatus> statPath(const std::string& path);
Result<FileStatus> statLink(const std::string& path);
// The absolute path with every symbolic link resolved (realpath).
Result<std::string> resolvePath(const std::string& path);

// Copies n bytes of inFd from inOffset to outFd at outOffset inside the
// kernel (copy_file_range); neither file position moves. The count may be
// short; 0 means inFd ends before inOffset + 1. A full disk fails DiskFull
// (the bytes copied before it stay). A file system that cannot copy between
// these files fails with the errno EXDEV, EINVAL, ENOSYS or EOPNOTSUPP
// (see copyUnsupported), never as a critical error.
Result<std::size_t> copyFileRange(int inFd, std::uint64_t inOffset, int outFd, std::uint64_t outOffset,
                                  std::size_t n);
bool copyUnsupported(const Error& e);
// Starts writing the file's pages in that range to the disk without
// waiting (sync_file_range); only a hint, so it cannot fail.
void startWriteBack(int fd, std::uint64_t offset, std::uint64_t n);
// fchown and fchmod of an open file; a uid or gid of 0xFFFFFFFF stays as it is.
Status changeOwner(int fd, std::uint32_t uid, std::uint32_t gid);
Status changeMode(int fd, std::uint32_t mode);

// An unnamed file for reading and writing in the directory `dir`
// (O_TMPFILE), permission bits `perm`: it vanishes when its last descriptor
// closes unless linkFile gives it a name, so that no kill can leave it
// behind. A file system or kernel without unnamed files fails with the
// errno EOPNOTSUPP, EISDIR or EINVAL (see unnamedUnsupported), never as a
// critical error. Counts as an Open of the fault seam.
Result<int> createUnnamedFile(const std::string& dir, unsigned perm);
bool unnamedUnsupported(const Error& e);
// Gives the unnamed file `fd` the name `path`; an existing name (a link
// included) is never replaced: Exists. Counts as a Rename of the fault seam.
Status linkFile(int fd, const std::string& path);

// flock without waiting: true when the lock is had, false when another
// open file holds a conflicting one (or the system refuses locks). The
// lock goes with the descriptor's last close.
bool lockWithoutWaiting(int fd, LockMode mode);

// A named mark on an open file that tells the program's own work files
// from others of the same name: an extended attribute in the user
// namespace. Where the file system keeps none, setFileMark fails quietly
// and hasFileMark is false.
bool setFileMark(int fd, const char* name, std::string_view value);
bool hasFileMark(int fd, const char* name, std::string_view value);
void removeFileMark(int fd, const char* name);

// Whether the user may write the file at `path` on the terms of
// openKeptFile: write permission, some write bit set (a file made
// read-only on purpose stays so even for root) and a writable file system.
// False for anything that is not a regular file.
bool mayWriteFile(const std::string& path);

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

// Attribute bits of a found entry, as MS-DOS reported them.
inline constexpr std::uint8_t AttrReadOnly = 0x01;
inline constexpr std::uint8_t AttrHidden = 0x02;   // a name beginning with '.'
inline constexpr std::uint8_t AttrSystem = 0x04;   // a device, FIFO or socket
inline constexpr std::uint8_t AttrDirectory = 0x10;
inline constexpr std::uint8_t AttrArchive = 0x20;  // a regular file

// One directory entry in the MS-DOS search-record terms, plus the host's
// full size. The search state of find first / next lives here too.
struct FindBuffer {
  std::uint8_t attribute = 0;
  std::uint16_t time = 0;    // MS-DOS time word of the modification time
  std::uint16_t date = 0;    // MS-DOS date word
  std::uint32_t size = 0;    // 32-bit size (FFFFFFFFh for 4 GiB and more)
  std::uint64_t size64 = 0;  // the full size
  std::string name;          // the entry's name alone

  // Search state (filled by findFirstFile).
  std::string dir_;
  std::vector<std::string> pending_;
  std::size_t next_ = 0;
};

// Find first over `pattern` = a directory part and a name part, split at
// the last '/' (no '/' = the current directory). The name part matches with
// '*' (any run of bytes) and '?' (any one byte); "*" and "*.*" match every
// entry; a name without '*' or '?' matches only itself (byte for byte: host
// names are case-sensitive). Every entry is returned ("." and ".." as the
// system lists them, hidden names, directories, devices). Fails NotFound when
// nothing matches, or the error of opening the directory.
Status findFirstFile(const std::string& pattern, FindBuffer& buf);
// The next matching entry; NotFound when there are no more.
Status findNextFile(FindBuffer& buf);

// Looks one path up (the entry itself, following a symbolic link; a
// dangling link is reported as itself). Fails as stat.
Status findEntry(const std::string& path, FindBuffer& buf);

// MS-DOS time and date words for a time stamp, in local time (2-second
// steps; years before 1980 give 1980-01-01 00:00).
void toDosDateTime(std::time_t t, std::uint16_t& time, std::uint16_t& date);

// Free bytes for unprivileged users on the file system holding `path`; the
// 32-bit form gives FFFFFFFFh for 4 GiB and more. Fails as statvfs
// (NotFound for a path that does not exist: MS-DOS's invalid drive).
Result<std::uint64_t> diskFree64(const std::string& path);
Result<std::uint32_t> diskFree(const std::string& path);

// The current directory with a trailing '/'.
Result<std::string> currentDir();
// chdir.
Status changeDir(const std::string& path);
// Appends '/' unless the path already ends with one (an empty path stays empty).
void addSlash(std::string& path);
// Removes one trailing '/' unless the path is the root "/".
void removeTrailingSlash(std::string& path);
// The directory part of a path up to and including its last '/' ("" if none).
std::string directoryOf(const std::string& path);
// The part after the last '/'.
std::string fileNameOf(const std::string& path);
// "." parts, ".." parts (with the part before them) and doubled '/' folded
// away by name, as "/a/./b/../c//" -> "/a/c"; "/" when nothing is left.
// Symbolic links are not looked at: the path stays as the user named it.
std::string foldPath(std::string_view path);
// A relative path put behind the current directory, then folded. Fails as
// currentDir.
Result<std::string> fullPathOf(const std::string& path);

// A short English reason for a failure of these calls, for messages on
// standard error (the screen picks its own notices from the code).
std::string_view errorReason(const Error& e);

// The 12-character column of the file selector: base name (at most 8)
// padded to 8, then '.' and the extension (at most 3) padded to 3, or four
// blanks; a name beginning with '.' is kept and padded to 12. Host names
// keep their case.
std::string padFileName(std::string_view name);

// Files the program keeps open for the whole run (KIRO.CFG, KIRO.ID):
// opened in a way that tells each shape apart, replaced and created in one
// step, and locked against a second running program.

// An opened kept file.
struct KeptFile {
  int fd = -1;            // -1 with `missing`
  bool missing = false;   // no entry of that name at all: the caller creates one
  bool readOnly = false;  // opened for reading only: the user may not write it
  std::uint64_t size = 0;
};

// Opens the file at `path` (following symbolic links) for reading and
// writing, or for reading alone when it may not be written: no write
// permission, no write bit for anyone (a file made read-only on purpose,
// which even root leaves alone), or a read-only file system. Succeeds with
// `missing` when nothing at all has that name. Every other shape fails and
// sets `why` to a one-line reason: a directory, a FIFO, device or socket
// (never opened so that it blocks), a symbolic link to nothing, a file that
// cannot be read, or the system's error. Critical errors are recorded as
// for openFile.
Result<KeptFile> openKeptFile(const std::string& path, std::string& why);

// The reason for standard error when a kept file could not be made
// (createFileWhole's failure): a directory that is not there, or the
// system's error.
std::string keptCreateReason(const Error& e);
// The reason when a kept file could not be read or written: `what`
// ("read", "written") and the system's error.
std::string keptFailReason(std::string_view what, const Error& e);

// What stands at a kept file's path now, links followed.
enum class KeptShape : std::uint8_t { Missing, Regular, DanglingLink, NotRegular, Unknown };
struct KeptFileState {
  KeptShape shape = KeptShape::Unknown;
  std::uint64_t size = 0;
  bool writable = false;  // a regular file the program may write, on the terms of openKeptFile
  int err = 0;            // the errno of a lookup that failed (Unknown)
};
KeptFileState keptFileState(const std::string& path);

// Makes `path` hold exactly `bytes` in one step without ever replacing an
// entry of that name: the bytes go to a new file in the same directory
// (mode 0600), are flushed, and the file is linked in as `path` (Exists
// when a name is there by then), then the directory is flushed. Returns the
// new file, open for reading and writing. Nothing is left behind on a failure.
Result<int> createFileWhole(const std::string& path, std::string_view bytes);

// Replaces the file at `path` with exactly `bytes` in one step. A symbolic
// link stays and the file it leads to is replaced. The bytes go to a new
// file in that file's directory, which takes the old file's permission bits
// (and owner, where allowed), is flushed and renamed over it; then the
// directory is flushed. Every failure before the rename leaves the old file
// as it was and removes the new one. Returns the new file, open for reading
// and writing.
Result<int> replaceFileWhole(const std::string& path, std::string_view bytes);

// An advisory lock on a whole open file (flock), waited for; released when
// the object goes. Two processes that open the file each on their own
// exclude each other. `locked()` is false when the system refused the lock.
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

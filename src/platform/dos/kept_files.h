#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// Files the program keeps open for the whole run (KIRO.CFG, KIRO.ID):
// opened in a way that tells each shape apart, and replaced and created in
// one step. A second running program is kept out by a FileLock
// (file_lock.h) on the open file.
namespace kiro {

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

// Whether the user may write the file at `path` on the terms of
// openKeptFile: write permission, some write bit set (a file made
// read-only on purpose stays so even for root) and a writable file system.
// False for anything that is not a regular file.
bool mayWriteFile(const std::string& path);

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

}  // namespace kiro

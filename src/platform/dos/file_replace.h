#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"

// What replacing a large file in place needs beyond plain reads and writes
// (file_io.h): a copy inside the kernel, write-back started early, and an
// unnamed file that gets its name only once it is whole.
namespace kiro {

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

}  // namespace kiro

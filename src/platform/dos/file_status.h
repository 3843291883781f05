#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// What a file is (its status, its real path) and what can be set on it
// (owner, permission bits, named marks).
namespace kiro {

enum class FileType : std::uint8_t { Regular, Directory, SymbolicLink, Other };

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

// fchown and fchmod of an open file; a uid or gid of 0xFFFFFFFF stays as it is.
Status changeOwner(int fd, std::uint32_t uid, std::uint32_t gid);
Status changeMode(int fd, std::uint32_t mode);

// A named mark on an open file that tells the program's own work files
// from others of the same name: an extended attribute in the user
// namespace. Where the file system keeps none, setFileMark fails quietly
// and hasFileMark is false.
bool setFileMark(int fd, const char* name, std::string_view value);
bool hasFileMark(int fd, const char* name, std::string_view value);
void removeFileMark(int fd, const char* name);

}  // namespace kiro

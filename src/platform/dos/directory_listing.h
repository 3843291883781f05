#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// MS-DOS's directory search (find first, find next) over a host
// directory, the entries in its search-record terms, and the free space of
// a disk.
namespace kiro {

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

// The 12-character column of the file selector: base name (at most 8)
// padded to 8, then '.' and the extension (at most 3) padded to 3, or four
// blanks; a name beginning with '.' is kept and padded to 12. Host names
// keep their case.
std::string padFileName(std::string_view name);

// Free bytes for unprivileged users on the file system holding `path`; the
// 32-bit form gives FFFFFFFFh for 4 GiB and more. Fails as statvfs
// (NotFound for a path that does not exist: MS-DOS's invalid drive).
Result<std::uint64_t> diskFree64(const std::string& path);
Result<std::uint32_t> diskFree(const std::string& path);

}  // namespace kiro

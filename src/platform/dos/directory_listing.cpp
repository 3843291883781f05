/*
 * Searches a directory by pattern and reports entries as MS-DOS attribute, time, date and size
 * values, with helpers for the selector's name column and free space. findFirstFile collects the
 * matching names into the FindBuffer, and findNextFile then stats them one by one as they are
 * asked for. The same buffer must therefore be passed to the whole search, while findEntry fills
 * only its result fields and leaves a running search in place.
 */
#include "platform/dos/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>

#include "base/sjis_text.h"
#include "platform/dos/file_errors.h"
#include "platform/dos/path_names.h"

namespace kiro {
namespace {

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// '*' any run of bytes, '?' any one byte; nothing else is special.
bool wildMatch(std::string_view pat, std::string_view name) {
  // `star` is the position of the last '*' passed and `mark` the place in the name where the text
  // after it was last tried. Only the latest star is ever retried, so no recursion is needed.
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || pat[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star swallows one more byte and the rest is tried again. With "*ab"
      // on "aab", 'b' fails against the second 'a', so mark becomes 1 and "ab" then matches from
      // there.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

void fillFromStat(const struct stat& st, std::string_view name, FindBuffer& buf) {
  buf.name.assign(name);
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) a |= AttrDirectory;
  else if (S_ISREG(st.st_mode)) a |= AttrArchive;
  else a |= AttrSystem;
  // "." and ".." begin with a dot too but are not marked hidden.
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= AttrHidden;
  // This looks at the owner's write bit alone, not at whether this process may write the file.
  if ((st.st_mode & S_IWUSR) == 0) a |= AttrReadOnly;
  buf.attribute = a;
  toDosDateTime(st.st_mtime, buf.time, buf.date);
  buf.size64 = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  buf.size = buf.size64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(buf.size64);
}

// stat, or lstat for a dangling symbolic link.
bool statEntry(const std::string& path, struct stat& st) {
  if (::stat(path.c_str(), &st) == 0) return true;
  // The mode is then that of the link itself, neither directory nor regular file, so fillFromStat
  // gives it AttrSystem and size 0.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

Status findFirstFile(const std::string& pattern, FindBuffer& buf) {
  auto slash = pattern.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  std::string namePat = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  // Taken literally, "*.*" would demand a dot and miss names such as "Makefile".
  if (namePat == "*.*") namePat = "*";
  buf.dir_ = dir;
  buf.pending_.clear();
  buf.next_ = 0;
  // A pattern ending in '/' has no name part and finds nothing; the old search state is already
  // cleared by now.
  if (namePat.empty()) return failWith(ErrorCode::NotFound, ENOENT);
  if (!hasWildcard(namePat)) {
    // A plain name: the entry itself, as the directory search finds it.
    buf.pending_.push_back(namePat);
    return findNextFile(buf);
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return failPath(errno, false, dir);
  bool root = dir == "/";
  // The names are all read before the first result is returned, so the directory is not held open
  // between calls.
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (root && name == "..") continue;
    if (wildMatch(namePat, name)) buf.pending_.emplace_back(name);
  }
  ::closedir(d);
  return findNextFile(buf);
}

Status findNextFile(FindBuffer& buf) {
  while (buf.next_ < buf.pending_.size()) {
    const std::string& name = buf.pending_[buf.next_++];
    struct stat st;
    if (!statEntry(buf.dir_ + name, st)) continue;  // vanished since the listing
    fillFromStat(st, name, buf);
    return ok();
  }
  return failWith(ErrorCode::NotFound, ENOENT);
}

Status findEntry(const std::string& path, FindBuffer& buf) {
  struct stat st;
  if (!statEntry(path, st)) return failPath(errno, false, path);
  fillFromStat(st, fileNameOf(path), buf);
  return ok();
}

void toDosDateTime(std::time_t t, std::uint16_t& time, std::uint16_t& date) {
  struct tm tm {};
  if (!::localtime_r(&t, &tm) || tm.tm_year < 80) {
    time = 0;
    // Month 1, day 1 and year 0, since a zero month or day would be no valid date.
    date = (1 << 5) | 1;
    return;
  }
  int year = tm.tm_year - 80;
  // The year field has 7 bits, so later years stay at 2107 instead of overflowing it.
  if (year > 127) year = 127;
  // For example 13:45:30 packs as 13, 45 and 15, giving 6DAFh; 2024-03-05 packs as 44, 3 and 5,
  // giving 5865h.
  time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = static_cast<std::uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

std::string padFileName(std::string_view name) {
  std::string out;
  if (!name.empty() && name[0] == '.') {
    out.assign(name.substr(0, fitText(name, 12)));
  } else {
    // The last dot starts the extension, and resize fills whatever the cut leaves short: "a.c"
    // becomes 'a', seven blanks, ".c" and two blanks.
    auto dot = name.rfind('.');
    std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
    out.assign(base.substr(0, fitText(base, 8)));
    out.resize(8, ' ');
    if (dot != std::string_view::npos) {
      out.push_back('.');
      std::string_view ext = name.substr(dot + 1);
      out.append(ext.substr(0, fitText(ext, 3)));
    }
  }
  out.resize(12, ' ');
  return out;
}

Result<std::uint64_t> diskFree64(const std::string& path) {
  struct statvfs vs;
  if (::statvfs(path.empty() ? "." : path.c_str(), &vs) != 0) return failPath(errno, false, path);
  // Blocks are counted in f_frsize units; both factors are widened first so the product is
  // computed in 64 bits.
  return static_cast<std::uint64_t>(vs.f_bavail) * static_cast<std::uint64_t>(vs.f_frsize);
}

Result<std::uint32_t> diskFree(const std::string& path) {
  auto r = diskFree64(path);
  if (!r) return Fail{r.error()};
  return *r > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(*r);
}

}  // namespace kiro

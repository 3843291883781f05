/*
 * Finds and changes the current directory and takes paths apart as text. fullPathOf puts a
 * relative name behind currentDir, whose trailing slash it relies on, and foldPath then normalises
 * the result.
 */
#include "platform/dos/path_names.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/dos/file_errors.h"

namespace kiro {

Result<std::string> currentDir() {
  std::string buf(PATH_MAX, '\0');
  if (!::getcwd(buf.data(), buf.size())) return failFromErrno();
  // Cuts the NUL padding first, or addSlash would append after it.
  buf.resize(std::strlen(buf.c_str()));
  addSlash(buf);
  return buf;
}

Status changeDir(const std::string& path) {
  if (::chdir(path.c_str()) != 0) return failPath(errno, false, path);
  return ok();
}

void addSlash(std::string& path) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
}

void removeTrailingSlash(std::string& path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
}

// Keeps the slash, so directoryOf plus fileNameOf gives the path back; a bare name has an empty
// directory.
std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string foldPath(std::string_view path) {
  std::string out;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    // Drops the last part kept: "/a/b/../c" folds to "/a/c". At the root nothing is left to drop.
    // Symbolic links are not consulted.
    if (part == "..") {
      std::size_t cut = out.rfind('/');
      out.resize(cut == std::string::npos ? 0 : cut);
    } else if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    i = j + 1;
  }
  return out.empty() ? std::string("/") : out;
}

Result<std::string> fullPathOf(const std::string& path) {
  if (!path.empty() && path[0] == '/') return foldPath(path);
  auto cwd = currentDir();
  if (!cwd) return Fail{cwd.error()};
  return foldPath(*cwd + path);
}

}  // namespace kiro

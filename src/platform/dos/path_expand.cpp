#include "platform/dos/path_expand.h"

#include <vector>

#include "platform/dos/file_services.h"
#include "platform/dos/system_paths.h"

namespace kiro {
namespace {

// "/a/./b/../c//" -> "/a/c": the host's names are folded as the kernel
// would, so that a path stored in KIRO.CFG names the file plainly.
std::string foldPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

}  // namespace

Status expandPath(std::string& path) {
  if (path.empty()) return failWith(ErrorCode::BadInput);
  std::string full;
  if (path == "~" || path.rfind("~/", 0) == 0) {
    std::string home = homeDir();
    if (home.empty()) return failWith(ErrorCode::NotFound);
    full = home + path.substr(1);
  } else if (path[0] == '/') {
    full = path;
  } else {
    auto cwd = currentDir();
    if (!cwd) return Fail{cwd.error()};
    full = *cwd + path;
  }
  full = foldPath(full);
  if (full == "/") {
    path = "/*";
    return ok();
  }
  FindBuffer found;
  if (findEntry(full, found)) {
    if (found.attribute & AttrDirectory) {
      if (full.back() != '*') full += "/*";
    }
  } else {
    // Not there: a name with an extension is a file to be made, a pattern
    // stays a pattern, anything else is taken as a directory.
    std::string last = fileNameOf(full);
    if (last.find_first_of(".*?") == std::string::npos) full += "/*";
  }
  path = full;
  return ok();
}

}  // namespace kiro

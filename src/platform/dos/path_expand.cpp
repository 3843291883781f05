#include "platform/dos/path_expand.h"

#include "platform/dos/directory_listing.h"
#include "platform/dos/path_names.h"
#include "platform/dos/system_paths.h"

namespace kiro {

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
  // Folded by name, so that a path stored in KIRO.CFG names the file plainly.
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

#pragma once

#include <string>

#include "base/result.h"

// Turns a typed name into a full host path or a directory pattern.
namespace kiro {

// Rewrites `path` in place: "~" or "~/..." starts at the home directory, a
// relative name is put behind the current directory, "." and ".." parts are
// folded, and then the entry is looked up: an existing file stays as it is;
// an existing directory becomes "dir/*" (unless the path already ends with
// '*'); a name that does not exist stays a file name when its last part
// holds a '.', else it becomes "name/*". Fails BadInput for an empty path
// (the buffer is then unchanged). Nothing is upper-cased.
Status expandPath(std::string& path);

}  // namespace kiro

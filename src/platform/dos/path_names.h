#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

// Paths by name: the current directory, and the directory and file parts
// of a path, folded and made full without looking at the disk.
namespace kiro {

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

}  // namespace kiro

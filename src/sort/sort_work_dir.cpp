#include "sort/sort_work_dir.h"

#include <string>
#include <utility>

#include "platform/dos/system_paths.h"

namespace kiro {
namespace {

std::string& workDirOverride() {
  static std::string dir;
  return dir;
}

}  // namespace

void setSortWorkDirectory(std::string dir) { workDirOverride() = std::move(dir); }

std::string sortWorkFilePath() {
  // KIROSORT.TMP keeps its name inside the program's private work directory;
  // before start-up has made one, the temporary directory itself.
  std::string dir = workDirOverride();
  if (dir.empty()) dir = workDir();
  if (dir.empty()) dir = tempDir();
  if (dir.empty()) dir = "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir + "KIROSORT.TMP";
}

}  // namespace kiro

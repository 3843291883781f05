/*
 * Finds the program's directories and command interpreter from the environment, and makes and
 * removes its private work directory. The path strings share one static struct and start empty;
 * the finders only return values, so storing them is the caller's part. makeWorkDir reads tempDir
 * and programDir, so both must be set before it. On success it also copies the work paths into
 * fixed buffers, which removeWorkDirOnSignal uses without allocating.
 */
#include "platform/dos/system_paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/dos/path_names.h"

namespace kiro {
namespace {

struct Paths {
  std::string programDir, tempDir, startDir, envLogDir, comspecPath, workDir;
};

Paths& paths() {
  static Paths p;
  return p;
}

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p with mode 0700 for the parts it makes.
bool makeDirs(const std::string& dir) {
  std::string part;
  // A '/' or the end of the string closes a part: "/a/b" tries "/a", then "/a/b". The empty part
  // before a leading '/' is passed over.
  for (std::size_t i = 0; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      if (!part.empty() && !isDirectory(part)) {
        // EEXIST is let through, as another process may have made the part since the check; the
        // final isDirectory still catches a plain file of that name.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
      }
    }
    if (i < dir.size()) part.push_back(dir[i]);
  }
  return isDirectory(dir);
}

}  // namespace

std::string& programDir() { return paths().programDir; }
std::string& tempDir() { return paths().tempDir; }
std::string& startDir() { return paths().startDir; }
std::string& envLogDir() { return paths().envLogDir; }
std::string& comspecPath() { return paths().comspecPath; }
std::string& workDir() { return paths().workDir; }

std::string getEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string homeDir() {
  std::string h = getEnv("HOME");
  if (h.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  }
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

std::string findProgramDir() {
  std::string dir = getEnv("KIRO_HOME");
  if (dir.empty()) {
    std::string xdg = getEnv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid by its own rules and ignored.
    if (!xdg.empty() && xdg[0] == '/') {
      dir = xdg;
      addSlash(dir);
      dir += "kiro";
    } else {
      std::string home = homeDir();
      if (home.empty()) return {};
      dir = home + "/.config/kiro";
    }
  }
  addSlash(dir);
  return dir;
}

std::string findTempDir(const std::string& programDirectory) {
  for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
    std::string v = getEnv(name);
    // Whether the directory exists is not checked here; makeWorkDir finds out when mkdtemp fails
    // and then tries programDir.
    if (!v.empty()) return v;
  }
  return programDirectory;
}

std::string findCommandInterpreter() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    std::string v = getEnv(name);
    // A variable that is unset or names no executable file falls through to the next choice.
    if (isExecutableFile(v)) return v;
  }
  return isExecutableFile("/bin/sh") ? std::string("/bin/sh") : std::string();
}

Status makeProgramDir() {
  std::string& dir = programDir();
  if (dir.empty()) return failWith(ErrorCode::NotFound, ENOENT);
  std::string plain = dir;
  removeTrailingSlash(plain);
  if (!makeDirs(plain)) return failFromErrno(true);
  return ok();
}

namespace {

// The work directory and its work files as fixed paths, made when the
// directory is made, so that a signal handler can remove them without
// allocating or reading the directory.
constexpr std::size_t signalPathSize = 4096;
// A work file under a name not listed here would survive the signal path and make its rmdir fail,
// since rmdir takes only an empty directory.
const char* const workFileNames[] = {"KIRO.TMP", "KIRO2.TMP", "KIROSORT.TMP", "KIRO.ISH"};
char signalWorkDir[signalPathSize];
char signalWorkFiles[std::size(workFileNames)][signalPathSize];

void rememberForSignals(const std::string& dir) {
  // Emptied first and filled last, so a signal in between finds no directory instead of
  // half-written file paths.
  signalWorkDir[0] = '\0';
  // The 16 leaves room for the longest name, KIROSORT.TMP with 12 characters, and its NUL, so no
  // file path is cut short.
  if (dir.size() + 16 >= signalPathSize) return;  // left for the normal exit
  for (std::size_t i = 0; i < std::size(workFileNames); ++i)
    std::snprintf(signalWorkFiles[i], signalPathSize, "%s%s", dir.c_str(), workFileNames[i]);
  std::snprintf(signalWorkDir, signalPathSize, "%s", dir.c_str());
}

}  // namespace

Status makeWorkDir() {
  // The loop works on copies, so the slash added below does not change the stored tempDir.
  for (std::string base : {tempDir(), programDir()}) {
    if (base.empty()) continue;
    addSlash(base);
    std::string templ = base + "kiro.XXXXXX";
    if (char* made = ::mkdtemp(templ.data())) {
      workDir() = made;
      addSlash(workDir());
      rememberForSignals(workDir());
      return ok();
    }
  }
  return failFromErrno(true);
}

void removeWorkDirOnSignal() {
  if (signalWorkDir[0] == '\0') return;
  for (const char* file : signalWorkFiles) ::unlink(file);
  ::rmdir(signalWorkDir);
}

void removeWorkDir() {
  std::string& dir = workDir();
  if (dir.empty()) return;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      ::unlink((dir + e->d_name).c_str());
    }
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
  dir.clear();
  // Without this a later signal would still act on the directory just removed.
  signalWorkDir[0] = '\0';
}

std::string workFilePath(std::string_view name) {
  // Before makeWorkDir has succeeded the path falls back to tempDir itself.
  std::string p = workDir().empty() ? tempDir() : workDir();
  addSlash(p);
  p.append(name);
  return p;
}

}  // namespace kiro

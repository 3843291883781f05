/*
 * Gives tests a scratch directory and a scoped change of the current directory, both undone by
 * destructors. A directory that could not be made leaves an empty path, and then nothing is
 * removed.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kiro::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kiro-test-XXXXXX";
  if (char* made = ::mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string p = file(name);
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the path is returned.
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

std::string TempDir::writeScript(const std::string& name, const std::string& body) const {
  std::string p = write(name, "#!/bin/sh\n" + body);
  ::chmod(p.c_str(), 0755);
  return p;
}

std::string TempDir::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& dir) {
  // Given a null buffer, getcwd allocates the result, which must be freed here.
  if (char* cwd = ::getcwd(nullptr, 0)) {
    before_ = cwd;
    std::free(cwd);
    entered_ = ::chdir(dir.c_str()) == 0;
  }
}

ScopedCurrentDir::~ScopedCurrentDir() {
  if (entered_) (void)::chdir(before_.c_str());
}

}  // namespace kiro::test

#pragma once

#include <string>

namespace kiro::test {

// A fresh directory under $TMPDIR (or /tmp), removed with its contents when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string file(const std::string& name) const;
  // Writes `bytes` to file(name) and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // Writes file(name) as an executable shell script, "#!/bin/sh" and then
  // `body`, and returns its path.
  std::string writeScript(const std::string& name, const std::string& body) const;
  // The whole content of a file, or "" when it cannot be read.
  static std::string read(const std::string& path);

 private:
  std::string path_;
};

// Makes `dir` the current directory for one scope and goes back to the one
// before when the scope ends; entered() is false when either was refused.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& dir);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;
  bool entered() const { return entered_; }

 private:
  std::string before_;
  bool entered_ = false;
};

}  // namespace kiro::test

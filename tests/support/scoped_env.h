#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace kiro::test {

// Sets (or, with nullptr, unsets) an environment variable for one scope
// and puts the old value back when it ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// PATH with `dir` before the directories it holds now (/usr/bin and /bin
// when it is not set), for a ScopedEnv that puts stub programs first.
inline std::string pathWithFirst(const std::string& dir) {
  const char* path = ::getenv("PATH");
  return dir + ":" + (path ? path : "/usr/bin:/bin");
}

}  // namespace kiro::test

#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/shell_mode.h"
#include "support/temp_dir.h"

// Running the shell commands as main runs them, with their output and
// messages caught.
namespace kiro::test {

inline const std::string sampleLog = KIRO_SOURCE_DIR "/examples/sample.log";

struct CommandRun {
  int code = -1;
  std::string out;
  std::string err;
};

// argv for `args` behind the program's name.
class Argv {
 public:
  explicit Argv(const std::vector<std::string>& args) : words_{"kiro"} {
    words_.insert(words_.end(), args.begin(), args.end());
    for (std::string& w : words_) argv_.push_back(w.data());
    argv_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return argv_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

// Runs the command line `args` with standard output and standard error in
// files (or standard output on `outFd` when it is given).
inline CommandRun runCommand(const std::vector<std::string>& args, int outFd = -1) {
  TempDir dir;
  Argv a(args);
  const int out = outFd >= 0 ? outFd : ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  CommandRun r;
  r.code = runShellMode(a.argc(), a.argv(), out, err);
  if (outFd < 0) ::close(out);
  ::close(err);
  if (outFd < 0) r.out = TempDir::read(dir.file("out"));
  r.err = TempDir::read(dir.file("err"));
  return r;
}

// What a command writes onto a terminal: its standard output is a pseudo
// terminal in raw mode, so that the bytes arrive as written.
inline CommandRun runOnTerminal(const std::vector<std::string>& args) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  // The terminal's buffer is small: what the command writes is read as it
  // comes, beside it.
  std::string shown;
  CommandRun r;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    _exit(runCommand(args, slave).code);
  }
  ::close(slave);
  char buf[4096];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<std::size_t>(n));
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = shown;
  return r;
}

}  // namespace kiro::test

#include "platform/dos/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/system_paths.h"

namespace kiro {
namespace {

ChildHook beforeHook = nullptr;
ChildHook afterHook = nullptr;

// fork + exec of the interpreter with `arg1` ("-c") and `arg2` (the line),
// or alone. The parent ignores SIGINT and SIGQUIT while it waits, as
// system(3) does, so a CTRL+C meant for the child does not end the program.
Result<int> runInterpreter(const char* arg1, const char* arg2, ChildStderr err) {
  const std::string shell = comspecPath().empty() ? std::string("/bin/sh") : comspecPath();
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  pid_t pid = ::fork();
  if (pid < 0) {
    int e = errno;
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    return Fail{Error{errorCodeFromErrno(e, false), e}};
  }
  if (pid == 0) {
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGINT, &dfl, nullptr);
    ::sigaction(SIGQUIT, &dfl, nullptr);
    if (err == ChildStderr::DevNull) {
      int nul = ::open("/dev/null", O_WRONLY);
      if (nul >= 0) {
        ::dup2(nul, 2);
        if (nul != 2) ::close(nul);
      }
    }
    const char* name = shell.c_str();
    if (arg1) ::execl(name, name, arg1, arg2, static_cast<char*>(nullptr));
    else ::execl(name, name, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  pid_t w;
  do {
    w = ::waitpid(pid, &status, 0);
  } while (w < 0 && errno == EINTR);
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (w < 0) return failFromErrno();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

Result<int> runHandedOver(const char* arg1, const char* arg2, ChildTerminal terminal, ChildStderr err) {
  bool hand = terminal == ChildTerminal::HandOver;
  if (hand && beforeHook) beforeHook();
  auto r = runInterpreter(arg1, arg2, err);
  if (hand && afterHook) afterHook();
  return r;
}

}  // namespace

void setChildProgramHooks(ChildHook before, ChildHook after) {
  beforeHook = before;
  afterHook = after;
}

Result<int> runShellCommand(const std::string& command, ChildTerminal terminal, ChildStderr err) {
  return runHandedOver("-c", command.c_str(), terminal, err);
}

Result<int> runShell() { return runHandedOver(nullptr, nullptr, ChildTerminal::HandOver, ChildStderr::Inherit); }

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

}  // namespace kiro

#include "platform/dos/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <optional>

#include "platform/dos/system_paths.h"

namespace kiro {
namespace {

ChildHook beforeHook = nullptr;
ChildHook afterHook = nullptr;

// What a started child does before its program replaces it.
struct Launch {
  const char* program = nullptr;      // a path (exec'd as it stands) or a name (searched on PATH)
  const char* const* argv = nullptr;  // NULL-terminated, argv[0] included
  const char* dir = nullptr;          // the child's working directory, or nullptr
  bool allOnDevNull = false;          // standard input, output and error on /dev/null
  ChildStderr err = ChildStderr::Inherit;
  // CTRL+C and CTRL+\ typed on the terminal, which keeps the program's raw
  // mode, signal the child all the same (see InterruptKeys).
  bool interruptKeys = false;
};

// While it lives, the terminal on standard input turns the keys CTRL+C and
// CTRL+\ into SIGINT and SIGQUIT for its foreground process group (ISIG),
// the rest of the raw mode left as it is; a child that is not handed the
// terminal can then still be ended from the keyboard rather than hold the
// program until it ends by itself. Only made while the parent ignores both
// signals.
class InterruptKeys {
 public:
  explicit InterruptKeys(bool wanted) {
    if (!wanted || ::tcgetattr(STDIN_FILENO, &saved_) != 0 || (saved_.c_lflag & ISIG)) return;
    termios t = saved_;
    t.c_lflag |= ISIG;
    set_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
  }
  ~InterruptKeys() {
    if (set_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  InterruptKeys(const InterruptKeys&) = delete;
  InterruptKeys& operator=(const InterruptKeys&) = delete;

 private:
  termios saved_{};
  bool set_ = false;
};

void defaultSignal(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
}

// Only async-signal-safe calls from here on: the child of a fork. A failure
// writes its errno to `report` (close-on-exec, so a successful exec closes
// it unwritten) and ends the child.
[[noreturn]] void becomeChild(const Launch& l, int report) {
  defaultSignal(SIGINT);
  defaultSignal(SIGQUIT);
  defaultSignal(SIGPIPE);
  int e = 0;
  if (l.allOnDevNull || l.err == ChildStderr::DevNull) {
    int nul = ::open("/dev/null", O_RDWR);
    if (nul < 0) e = errno;
    if (nul >= 0) {
      if (l.allOnDevNull) {
        ::dup2(nul, 0);
        ::dup2(nul, 1);
      }
      ::dup2(nul, 2);
      if (nul > 2) ::close(nul);
    }
  }
  if (e == 0 && l.dir && ::chdir(l.dir) != 0) e = errno;
  if (e == 0) {
    if (std::strchr(l.program, '/')) ::execv(l.program, const_cast<char* const*>(l.argv));
    else ::execvp(l.program, const_cast<char* const*>(l.argv));
    e = errno;
  }
  while (::write(report, &e, sizeof e) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// fork + exec, then waits. The parent ignores SIGINT and SIGQUIT while it
// waits, as system(3) does, so a CTRL+C meant for the child does not end
// the program. Fails when the child cannot be made or its program cannot be
// started (the child's errno comes back through a close-on-exec pipe).
Result<int> spawnAndWait(const Launch& l) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return failFromErrno();
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  int forkErrno = 0;
  int status = 0;
  int childErrno = 0;
  bool waited = false;
  pid_t pid;
  {
    InterruptKeys keys(l.interruptKeys);
    pid = ::fork();
    if (pid == 0) {
      ::close(report[0]);
      becomeChild(l, report[1]);
    }
    forkErrno = errno;
    ::close(report[1]);
    if (pid > 0) {
      ssize_t n;
      do {
        n = ::read(report[0], &childErrno, sizeof childErrno);
      } while (n < 0 && errno == EINTR);
      if (n != static_cast<ssize_t>(sizeof childErrno)) childErrno = 0;
      pid_t w;
      do {
        w = ::waitpid(pid, &status, 0);
      } while (w < 0 && errno == EINTR);
      waited = w == pid;
      if (!waited) forkErrno = errno;
    }
  }
  ::close(report[0]);
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (pid < 0 || !waited) return Fail{Error{errorCodeFromErrno(forkErrno, false), forkErrno}};
  if (childErrno != 0) return Fail{Error{errorCodeFromErrno(childErrno, false), childErrno}};
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

const char* interpreter() { return comspecPath().empty() ? "/bin/sh" : comspecPath().c_str(); }

// The interpreter with `arg1` ("-c") and `arg2` (the line), or alone.
Result<int> runInterpreter(const char* arg1, const char* arg2, ChildStderr err) {
  const char* shell = interpreter();
  const char* argv[] = {shell, arg1, arg2, nullptr};
  Launch l;
  l.program = shell;
  l.argv = argv;
  l.err = err;
  return spawnAndWait(l);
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

Result<int> runShell(ChildTerminal terminal) { return runHandedOver(nullptr, nullptr, terminal, ChildStderr::Inherit); }

Result<int> runProgramQuietly(const std::string& program, const std::vector<std::string>& args,
                              const std::string& dir) {
  std::vector<const char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(program.c_str());
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  Launch l;
  l.program = program.c_str();
  l.argv = argv.data();
  l.dir = dir.empty() ? nullptr : dir.c_str();
  l.allOnDevNull = true;
  l.interruptKeys = true;
  return spawnAndWait(l);
}

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// waitpid that gives up after `ms`: the status, or nothing while the child
// still runs.
std::optional<int> waitFor(pid_t pid, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (true) {
    int status = 0;
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) return status;
    if (w < 0 && errno != EINTR) return 0;  // already reaped elsewhere: nothing to wait for
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    struct timespec nap {0, 2'000'000};
    ::nanosleep(&nap, nullptr);
  }
}

// Ends the child's whole process group (the shell and what it started) and
// reaps the child.
void killGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

int exitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

Result<int> pipeToShellCommand(const std::string& command, std::string_view input, int stallMs) {
  const std::string shell = comspecPath().empty() ? std::string("/bin/sh") : comspecPath();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return failFromErrno();
  SigpipeIgnored noSigpipe;
  pid_t pid = ::fork();
  if (pid < 0) {
    int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return Fail{Error{errorCodeFromErrno(e, false), e}};
  }
  if (pid == 0) {
    // An ignored signal stays ignored across exec: give the child SIGPIPE back.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGPIPE, &dfl, nullptr);
    ::setpgid(0, 0);
    ::dup2(fds[0], 0);
    int nul = ::open("/dev/null", O_WRONLY);
    if (nul >= 0) {
      ::dup2(nul, 1);
      ::dup2(nul, 2);
    }
    const char* name = shell.c_str();
    ::execl(name, name, "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also here, so the group exists before any kill
  ::close(fds[0]);
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  Status fed = writeWithinStall(fds[1], input, stallMs);
  ::close(fds[1]);
  if (!fed && fed.error().code == ErrorCode::NotReady) {
    killGroup(pid);
    return Fail{fed.error()};
  }
  std::optional<int> status = waitFor(pid, stallMs);
  if (!status) {
    killGroup(pid);
    return failWith(ErrorCode::NotReady);
  }
  if (!fed) return Fail{fed.error()};
  return exitStatusOf(*status);
}

Status writeWithinStall(int fd, std::string_view bytes, int stallMs) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) return failWith(ErrorCode::WriteFault, EPIPE);
    if (n < 0 && errno != EAGAIN) return failFromErrno(true);
    // Any event, an error included, is left to the next write to tell.
    struct pollfd p {fd, POLLOUT, 0};
    int r = ::poll(&p, 1, stallMs);
    if (r == 0) return failWith(ErrorCode::NotReady);
    if (r < 0 && errno != EINTR) return failFromErrno(true);
  }
  return ok();
}

std::string findOnPath(std::string_view name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    return isExecutableFile(path) ? path : std::string();
  }
  const char* env = std::getenv("PATH");
  std::string_view dirs = env ? env : "/usr/bin:/bin";
  while (true) {
    std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    // An empty entry is the current directory, as for the shell.
    std::string path = dir.empty() ? std::string(".") : std::string(dir);
    path += '/';
    path += name;
    if (isExecutableFile(path)) return path;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

SigpipeIgnored::SigpipeIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &old_);
}

SigpipeIgnored::~SigpipeIgnored() { ::sigaction(SIGPIPE, &old_, nullptr); }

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

// Opening a log up to its first title page through a real terminal, against
// the scan of the same log alone:
//
//   open_bench KIRO LOG [RUNS]
//
// KIRO is started on a pseudo-terminal of 80 x 25 (TERM=xterm-256color, a
// fresh KIRO_HOME) with LOG on its command line, and timed from its start
// until the terminal has received the title list's first page: the header
// with its title count and, after it, the function-key row that the list's
// first frame ends with. The bench answers the program's questions to the
// terminal as a terminal would. The reference scans LOG in this process. After one
// untimed run of each, RUNS (7) paired rounds, the two taking turns at going
// first; the medians give the row (goal: at most 1.2 times the scan: the
// list draws one page from the index and never reads the log). Exits 2 when
// a run fails.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "logindex/line_reader.h"
#include "logindex/log_scanner.h"
#include "logindex/title_store.h"

namespace {

using kirobench::Clock;

// The reference's child: scans the log as the program does, then writes
// one byte to descriptor 3 (before its memory goes back).
int scanChild(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  kiro::LogReader reader;
  kiro::TitleStore store;
  if (!reader.openReadBuffer(fd) || !kiro::scanLog(reader, store)) return 1;
  return ::write(3, "s", 1) == 1 ? 0 : 1;
}

// The scan alone in a process of its own, started as the program is, and
// timed until it reports the scan done; ms, or < 0.
double scanInChild(const std::string& self, const std::string& log) {
  int done[2];
  if (::pipe2(done, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, done[1], 3);
  std::string prog = self, flag = "--scan", arg = log;
  char* argv[] = {prog.data(), flag.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const auto t0 = Clock::now();
  const int started = ::posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(done[1]);
  char c = 0;
  const bool scanned = started == 0 && ::read(done[0], &c, 1) == 1;
  const double ms = kirobench::msSince(t0);
  ::close(done[0]);
  int status = 0;
  if (started == 0) ::waitpid(pid, &status, 0);
  return scanned && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// Reads what the terminal has received until `done` says it is enough or
// `seconds` pass; false on a timeout or when the terminal closes first. It
// answers as a terminal does: the program asks for the cursor position
// (ESC [ 6 n) after one character drawn at row 2, column 1, to learn how
// wide ambiguous characters are drawn, and waits a while for the answer;
// this terminal draws them narrow.
template <class Done>
bool readUntil(int master, std::string& seen, double seconds, Done done) {
  static constexpr std::string_view askPosition = "\x1b[6n", position = "\x1b[2;2R";
  const auto t0 = Clock::now();
  char buf[1 << 16];
  std::size_t asked = 0;  // where the search for the next question starts
  while (!done(seen)) {
    const double left = seconds * 1000 - kirobench::msSince(t0);
    if (left <= 0) return false;
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) return false;  // EIO once the program has closed the terminal
    seen.append(buf, static_cast<std::size_t>(n));
    for (std::size_t q; (q = seen.find(askPosition, asked)) != std::string::npos; asked = q + askPosition.size())
      if (::write(master, position.data(), position.size()) != static_cast<ssize_t>(position.size())) return false;
  }
  return true;
}

// One start of the program on a fresh pseudo-terminal, ended by SIGTERM
// once its first page has arrived (it gives the terminal back on it). The
// time in ms, or < 0.
double openOnce(const std::string& kiro, const std::string& log, std::vector<char*>& envp) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  const char* slave = ::ptsname(master);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (slave == nullptr || ::ioctl(master, TIOCSWINSZ, &ws) != 0) {
    ::close(master);
    return -1;
  }
  // A session of its own, with the terminal opened after it as its
  // controlling terminal.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, slave, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  std::string prog = kiro, arg = log;
  char* argv[] = {prog.data(), arg.data(), nullptr};

  pid_t pid = 0;
  const auto t0 = Clock::now();
  const int started = ::posix_spawn(&pid, prog.c_str(), &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (started != 0) {
    ::close(master);
    return -1;
  }
  std::string seen;
  const bool paged = readUntil(master, seen, 30, [](const std::string& s) {
    const std::size_t header = s.find("Titles");
    return header != std::string::npos && s.find("Quit", header) != std::string::npos;
  });
  const double ms = kirobench::msSince(t0);
  ::kill(pid, SIGTERM);
  readUntil(master, seen, 10, [](const std::string&) { return false; });  // until the terminal closes
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  if (!paged) std::fprintf(stderr, "open_bench: no first page; the terminal got %zu bytes\n", seen.size());
  return paged ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--scan") == 0) return scanChild(argv[2]);
  if (argc < 3) {
    std::fputs("usage: open_bench KIRO LOG [RUNS]\n", stderr);
    return 2;
  }
  const std::string self = "/proc/self/exe", kiro = argv[1], log = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
  const std::string dir = kirobench::makeWorkDir("kiro-open-bench");
  if (dir.empty() || runs < 1 || ::mkdir((dir + "/home").c_str(), 0700) != 0) {
    std::perror("open_bench: work directory");
    return 2;
  }
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    const std::string_view name = v.substr(0, v.find('='));
    if (name != "TERM" && name != "LANG" && name != "LC_ALL" && name != "KIRO_HOME" && name != "TMPDIR" &&
        name != "COLUMNS" && name != "LINES" && name != "NO_COLOR")
      env.emplace_back(v);
  }
  for (const char* e : {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"}) env.emplace_back(e);
  env.push_back("KIRO_HOME=" + dir + "/home");
  env.push_back("TMPDIR=" + dir);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int status = 0;
  std::vector<double> openMs, scanMs;
  if (openOnce(kiro, log, envp) < 0 || scanInChild(self, log) < 0) status = 2;
  for (int round = 0; round < runs && status == 0; ++round) {
    for (int turn = 0; turn < 2 && status == 0; ++turn) {
      const bool open = (turn == 0) == (round % 2 == 0);
      const double ms = open ? openOnce(kiro, log, envp) : scanInChild(self, log);
      if (ms < 0) status = 2;
      (open ? openMs : scanMs).push_back(ms);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (status != 0) {
    std::fputs("open_bench: a run failed\n", stderr);
    return status;
  }
  struct stat st {};
  ::stat(log.c_str(), &st);
  char metric[96];
  std::snprintf(metric, sizeof metric, "open to first page on a pty, %.0f MiB log", static_cast<double>(st.st_size) / 1048576);
  kirobench::timeRow(metric, kirobench::median(openMs), kirobench::median(scanMs), 1.2);
  return 0;
}

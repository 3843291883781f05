#include "platform/screen/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/input/key_code.h"
#include "platform/input/key_decoder.h"
#include "platform/input/terminal_key_source.h"
#include "platform/screen/text_screen.h"
#include "vterm_screen.h"

namespace kiro {
namespace {

struct PtyRun {
  std::string output;
  int status = 0;
  termios before{};
  termios after{};
};

// What a terminal with narrow ambiguous characters answers the start-up
// probe.
constexpr char narrowAnswer[] = "\x1b[2;2R";

// Runs body in a child whose standard input and output are a fresh
// pseudo-terminal of the given size; the child exits 0 after body unless
// body ends it otherwise. Like a terminal, the parent answers each cursor
// position request with `answer` (nothing when it is empty).
PtyRun runInPty(int rows, int columns, const std::function<void()>& body, bool stdinIsTty = true,
                const std::string& answer = narrowAnswer) {
  PtyRun run;
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  tcgetattr(slave, &run.before);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    int in = stdinIsTty ? slave : open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(slave, 1);
    close(master);
    body();
    std::exit(0);
  }
  // The parent keeps the slave open (to read its modes afterwards), so the
  // master never reports a hang-up: watch the child instead.
  char buf[4096];
  std::size_t asked = 0;
  for (int waited = 0; pid > 0 && waited < 20000; waited += 20) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) run.output.append(buf, static_cast<std::size_t>(n));
    }
    for (std::size_t at; (at = run.output.find("\x1b[6n", asked)) != std::string::npos; asked = at + 1) {
      if (!answer.empty()) {
        EXPECT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
      }
    }
    if (waitpid(pid, &run.status, WNOHANG) == pid) pid = -1;
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &run.status, 0);
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) run.output.append(buf, static_cast<std::size_t>(n));
  tcgetattr(slave, &run.after);
  close(master);
  close(slave);
  return run;
}

constexpr char enterAlt[] = "\x1b[?1049h";
constexpr char leaveAlt[] = "\x1b[?1049l";

bool sameModes(const termios& a, const termios& b) {
  return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag;
}

// Deeper than any stack.
volatile int recursionLimit = 1 << 30;
__attribute__((noinline)) int recurseForever(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth >= recursionLimit) return 0;
  return recurseForever(depth + 1) + frame[0];
}

void drawSomething() {
  textScreen().clearScreen();
  textScreen().putText(0, 0, 0x41, "KIRO");
  presentScreen();
}

TEST(Terminal, TakesTheTerminalAndGivesItBackOnEveryWayOut) {
  struct Case {
    const char* name;
    std::function<void()> end;
    int signal;  // 0: a normal exit 0; -1: a crash (a sanitizer reports it and exits 1)
  } cases[] = {
      {"normal exit", [] { std::exit(0); }, 0},
      {"explicit close", [] { closeTerminal(); closeTerminal(); _exit(0); }, 0},
      {"SIGTERM", [] { raise(SIGTERM); }, SIGTERM},
      {"SIGHUP", [] { raise(SIGHUP); }, SIGHUP},
      {"SIGINT", [] { raise(SIGINT); }, SIGINT},
      {"SIGPIPE (a printer command gone)", [] { raise(SIGPIPE); }, SIGPIPE},
      {"crash signal", [] { raise(SIGSEGV); }, -1},
      {"real fault",
       [] {
         volatile std::uintptr_t nowhere = 8;
         *reinterpret_cast<volatile int*>(nowhere) = 1;
       },
       -1},
      {"stack overflow", [] { recurseForever(0); }, -1},
      {"abort", [] { std::abort(); }, SIGABRT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyRun run = runInPty(30, 100, [&] {
      signal(SIGPIPE, SIG_DFL);  // whatever the test runner was started with
      if (!openTerminal()) _exit(10);
      if (screenRows() != 30) _exit(11);
      termios t{};
      tcgetattr(0, &t);
      if (t.c_lflag & (ICANON | ECHO | ISIG)) _exit(12);
      drawSomething();
      c.end();
    });
    if (c.signal < 0) {
      EXPECT_TRUE(WIFSIGNALED(run.status) ? WTERMSIG(run.status) == SIGSEGV : WEXITSTATUS(run.status) != 0);
    } else if (c.signal) {
      ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
      EXPECT_EQ(WTERMSIG(run.status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(run.status));
      EXPECT_EQ(WEXITSTATUS(run.status), 0);
    }
    EXPECT_TRUE(sameModes(run.before, run.after));
    std::size_t in = run.output.find(enterAlt);
    std::size_t kiro = run.output.find("KIRO");
    std::size_t out = run.output.rfind(leaveAlt);
    ASSERT_NE(in, std::string::npos);
    ASSERT_NE(out, std::string::npos);
    EXPECT_LT(in, kiro);
    EXPECT_LT(kiro, out);
    EXPECT_EQ(run.output.find(leaveAlt), out);  // given back once
    EXPECT_NE(run.output.find("\x1b[?25h", kiro), std::string::npos);
  }
}

TEST(Terminal, RefusesWhatItCannotUse) {
  PtyRun small = runInPty(24, 79, [] {
    Status s = openTerminal();
    if (s || s.error().code != ErrorCode::BadInput) _exit(20);
    if (std::string(terminalFailureText()).find("80 columns by 20 rows (it is 79 by 24)") == std::string::npos) {
      _exit(21);
    }
    if (terminalOpen()) _exit(22);
  });
  EXPECT_EQ(WEXITSTATUS(small.status), 0);
  EXPECT_EQ(small.output, "");
  EXPECT_TRUE(sameModes(small.before, small.after));
  PtyRun noTty = runInPty(
      25, 80,
      [] {
        Status s = openTerminal();
        if (s || s.error().code != ErrorCode::NotReady) _exit(30);
      },
      false);
  EXPECT_EQ(WEXITSTATUS(noTty.status), 0);
  EXPECT_EQ(noTty.output, "");
}

TEST(Terminal, SuspendsAroundChildProgramsAndRedrawsAfterResize) {
  PtyRun run = runInPty(25, 80, [] {
    if (!openTerminal()) _exit(40);
    drawSomething();
    suspendTerminal();
    termios t{};
    tcgetattr(0, &t);
    if (!(t.c_lflag & ICANON)) _exit(41);
    raise(SIGINT);  // the child's CTRL+C: not the program's end
    presentScreen();  // nothing while suspended
    display()->beep();
    resumeTerminal();
    tcgetattr(0, &t);
    if (t.c_lflag & ICANON) _exit(42);
    presentScreen();  // a full redraw
    winsize ws{};
    ws.ws_row = 40;
    ws.ws_col = 120;
    ioctl(1, TIOCSWINSZ, &ws);
    raise(SIGWINCH);
    presentScreen();  // again, at the new size
    display()->beep();
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  std::size_t count = 0;
  for (std::size_t at = 0; (at = run.output.find("KIRO", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 3u);
  std::size_t bells = 0;
  for (char ch : run.output) bells += ch == '\a';
  EXPECT_EQ(bells, 1u);
  EXPECT_TRUE(sameModes(run.before, run.after));
}

// A terminal on two pipes for the probe: an emulator that reads what the
// probe writes and answers (after a delay, or never), with keys typed
// before its answer.
struct ScriptedTerminal {
  AmbiguousWidth width = AmbiguousWidth::Narrow;
  bool answers = true;
  int delayMs = 0;
  std::string typedBefore;
  std::string typedAfter;
};

struct ProbeRun {
  AmbiguousProbe probe;
  std::string rowTwo;  // what the emulator shows on the probe's row afterwards
  std::chrono::milliseconds took{};
  // The terminal's side stays open (an end of input would read as a
  // hang-up): the keys that come later are read from keysFd.
  int keysFd = -1;
  int terminalFd = -1;
  void closeFds() const {
    close(keysFd);
    close(terminalFd);
  }
};

ProbeRun runProbe(const ScriptedTerminal& t, int timeoutMs) {
  int toTerminal[2], fromTerminal[2];
  EXPECT_EQ(pipe(toTerminal), 0);
  EXPECT_EQ(pipe(fromTerminal), 0);
  test::VtScreen vt(25, 80, t.width);
  std::thread terminal([&] {
    char buf[512];
    bool answered = false;
    for (ssize_t n; (n = read(toTerminal[0], buf, sizeof buf)) > 0;) {
      vt.feed(std::string(buf, static_cast<std::size_t>(n)));
      if (answered || vt.answers.empty()) continue;
      answered = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(t.delayMs));
      std::string reply = t.typedBefore + (t.answers ? vt.answers : "") + t.typedAfter;
      EXPECT_EQ(write(fromTerminal[1], reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    }
  });
  ProbeRun run;
  auto start = std::chrono::steady_clock::now();
  run.probe = probeAmbiguousWidth(fromTerminal[0], toTerminal[1], timeoutMs);
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  close(toTerminal[1]);
  terminal.join();
  close(toTerminal[0]);
  run.keysFd = fromTerminal[0];
  run.terminalFd = fromTerminal[1];
  run.rowTwo = vt.text(1, 0, 80);
  return run;
}

TEST(AmbiguousProbe, LearnsTheWidthFromTheTerminalAndLeavesNoTrace) {
  struct Case {
    const char* name;
    ScriptedTerminal terminal;
    AmbiguousWidth width;
    bool answered;
    std::string readAhead;
  } cases[] = {
      {"narrow terminal", {AmbiguousWidth::Narrow}, AmbiguousWidth::Narrow, true, ""},
      {"wide terminal", {AmbiguousWidth::Wide}, AmbiguousWidth::Wide, true, ""},
      {"keys typed around the answer", {AmbiguousWidth::Wide, true, 0, "ab\x1b[A", "q"}, AmbiguousWidth::Wide, true,
       "ab\x1b[Aq"},
      {"no answer", {AmbiguousWidth::Wide, false}, AmbiguousWidth::Narrow, false, ""},
      {"no answer, keys typed", {AmbiguousWidth::Wide, false, 0, "x"}, AmbiguousWidth::Narrow, false, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeRun run = runProbe(c.terminal, 150);
    EXPECT_EQ(run.probe.width, c.width);
    EXPECT_EQ(run.probe.answered, c.answered);
    EXPECT_EQ(run.probe.readAhead, c.readAhead);
    EXPECT_EQ(run.rowTwo, std::string(80, ' '));
    if (c.answered) {
      EXPECT_LT(run.took.count(), 150);
    } else {
      EXPECT_GE(run.took.count(), 150);
    }
    run.closeFds();
  }
}

// An answer after the probe gave up reaches the key reader, which must not
// take it for a key (CSI 2 ; 3 R would otherwise read as F3).
TEST(AmbiguousProbe, ALateAnswerLeavesNothingInTheKeysRead) {
  ProbeRun run = runProbe({AmbiguousWidth::Wide, true, 200, "", "x"}, 50);
  EXPECT_FALSE(run.probe.answered);
  EXPECT_EQ(run.probe.width, AmbiguousWidth::Narrow);
  TerminalKeySource keys(run.keysFd);
  std::optional<KeyEvent> k = keys.peek(1000);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->code, keyForChar('x'));
  keys.pop();
  EXPECT_EQ(keys.peek(100), std::nullopt);
  run.closeFds();
  // Modified F3 keeps its meaning.
  DecodedKey f3 = decodeKey("\x1b[1;2R", 0);
  EXPECT_EQ(f3.status, DecodeStatus::Key);
}

// At start-up: KIRO_AMBIGUOUS decides without asking; else the terminal's
// answer does, and keys typed before it reach the key reader first.
TEST(AmbiguousProbe, OpenTerminalProbesUnlessTheEnvironmentSays) {
  struct Case {
    const char* name;
    const char* variable;  // nullptr: unset
    const char* answer;
    AmbiguousWidth width;
    bool asks;
  } cases[] = {
      {"narrow terminal", nullptr, narrowAnswer, AmbiguousWidth::Narrow, true},
      {"wide terminal, a key typed first", nullptr, "z\x1b[2;3R", AmbiguousWidth::Wide, true},
      {"KIRO_AMBIGUOUS=wide", "wide", "", AmbiguousWidth::Wide, false},
      {"KIRO_AMBIGUOUS=Narrow", "Narrow", "", AmbiguousWidth::Narrow, false},
      {"KIRO_AMBIGUOUS=other: the probe decides", "other", "\x1b[2;3R", AmbiguousWidth::Wide, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyRun run = runInPty(
        25, 80,
        [&] {
          if (c.variable) setenv("KIRO_AMBIGUOUS", c.variable, 1);
          else unsetenv("KIRO_AMBIGUOUS");
          if (!openTerminal()) _exit(50);
          if (terminalAmbiguousWidth() != c.width) _exit(51);
          std::string ahead = takeTerminalReadAhead();
          if (ahead != (c.answer[0] == 'z' ? "z" : "")) _exit(52);
          closeTerminal();
        },
        true, c.answer);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output.find("\x1b[6n") != std::string::npos, c.asks);
  }
}

}  // namespace
}  // namespace kiro

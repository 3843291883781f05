// Signals in the middle of a rewrite. The rewrite runs in a child that
// started up as the program does (on a pseudo-terminal, so that the
// terminal's signal handlers and the program's signal cleanup are the real
// ones); the parent ends it with SIGTERM or SIGHUP at moments spread over
// the run. No KIRO.TMP may stay, and the log is always the old content or
// the new. KIRO.TMP is made unnamed where the file system allows; on one
// that cannot, it has its name from the start and the signal path must
// remove it, so that case is forced through the fault seam and the signal
// sent once the name is there. A KIRO.TMP that a killed rewrite (SIGKILL,
// which nothing can catch) left under its name is recognised as such.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "platform/dos/fault_plan.h"
#include "session/log_rewrite.h"
#include "session/log_rewrite_fixture.h"
#include "session/startup.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::RecordingUi;
using test::ScannedFile;
using test::TempDir;
using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int master = -1;  // the pseudo-terminal, drained so that the child never blocks on it
};

// Starts the program on a pseudo-terminal in a child and rewrites the log
// there; `named` makes the file system refuse unnamed files. The child
// ends with 0 after a rewrite that went through.
Child startRewrite(const TempDir& dir, const std::string& log, bool named) {
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  Child c;
  int slave = -1;
  if (::openpty(&c.master, &slave, nullptr, nullptr, &ws) != 0) return c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::close(c.master);
    ::setsid();
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::close(slave);
    ::setenv("KIRO_HOME", dir.file("home").c_str(), 1);
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    ::setenv("KIRO_AMBIGUOUS", "narrow", 1);
    ::setenv("TERM", "xterm-256color", 1);
    if (!startUp()) ::_exit(3);
    int rc = 2;
    {
      ScannedFile file(log);
      if (file.scanned()) {
        test::deleteEveryFifth(file.store);
        FaultPlan plan;
        if (named) plan.failNth(FaultOp::Open, 1, EOPNOTSUPP);
        ScopedFaultPlan guard(plan);
        RecordingUi ui;
        rc = file.rewrite(ui) ? 0 : 2;
      }
    }
    shutdown();
    ::_exit(rc);
  }
  ::close(slave);
  ::fcntl(c.master, F_SETFL, ::fcntl(c.master, F_GETFL) | O_NONBLOCK);
  return c;
}

void drain(const Child& c) {
  char buf[4096];
  while (::read(c.master, buf, sizeof buf) > 0) {
  }
}

// Waits for the child's end, draining its terminal; its wait status.
int finish(Child& c) {
  int status = 0;
  for (;;) {
    drain(c);
    pid_t r = ::waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(c.master);
  return status;
}

// Waits up to 20 seconds until `path` exists.
bool waitForFile(const Child& c, const std::string& path) {
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    if (test::exists(path)) return true;
    drain(c);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

// Once `path` exists, waits up to a second more for the mark a rewrite sets
// on its KIRO.TMP: made by name, the file has it a moment after the name.
bool waitForMark(const Child& c, const std::string& path) {
  if (!waitForFile(c, path)) return false;
  auto deadline = Clock::now() + std::chrono::seconds(1);
  char value[32];
  while (::getxattr(path.c_str(), "user.kiro", value, sizeof value) < 0 && Clock::now() < deadline) {
    drain(c);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

class LogRewriteSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    log = dir.file("capture.log");
    ASSERT_TRUE(test::writeGeneratedLog(log, 17, 6u << 20));
    oldBytes = TempDir::read(log);
    // One whole run: the new content, and how long a run takes.
    auto t0 = Clock::now();
    Child c = startRewrite(dir, log, false);
    ASSERT_GT(c.pid, 0);
    int status = finish(c);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
    newBytes = TempDir::read(log);
    ASSERT_NE(newBytes, oldBytes);
  }

  // The log after a run must be the old or the new content; counts which.
  void checkLog(const char* what) {
    std::string now = TempDir::read(log);
    if (now == oldBytes)
      ++sawOld;
    else if (now == newBytes)
      ++sawNew;
    else
      ADD_FAILURE() << what << ": " << now.size() << " bytes of neither content";
  }

  TempDir dir;
  std::string log, oldBytes, newBytes;
  std::chrono::microseconds whole{};
  int sawOld = 0, sawNew = 0;
};

TEST_F(LogRewriteSignal, TermAndHangUpLeaveNoKiroTmp) {
  std::uint32_t seed = static_cast<std::uint32_t>(Clock::now().time_since_epoch().count());
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const std::string temp = dir.file("KIRO.TMP");
  for (int sig : {SIGTERM, SIGHUP}) {
    for (bool named : {false, true}) {
      for (int i = 0; i < 4; ++i) {
        std::string what = std::string(sig == SIGTERM ? "SIGTERM" : "SIGHUP") +
                           (named ? ", KIRO.TMP named from the start" : ", KIRO.TMP unnamed") + ", run " +
                           std::to_string(i);
        SCOPED_TRACE(what);
        test::writeFile(log, oldBytes);
        Child c = startRewrite(dir, log, named);
        ASSERT_GT(c.pid, 0);
        if (named) {
          // The signal once the name is there, and a little later.
          ASSERT_TRUE(waitForFile(c, temp));
          std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
        } else {
          std::this_thread::sleep_for(whole * (i + 1) / 5 + std::chrono::microseconds(rng() % 1000));
        }
        ::kill(c.pid, sig);
        int status = finish(c);
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == sig) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << status;
        EXPECT_FALSE(test::exists(temp));
        ::unlink(temp.c_str());
        checkLog(what.c_str());
      }
    }
  }
  EXPECT_GT(sawOld, 0);
}

TEST_F(LogRewriteSignal, AKiroTmpAKilledRewriteLeftIsRecognised) {
  const std::string temp = dir.file("KIRO.TMP");
  test::writeFile(log, oldBytes);
  Child c = startRewrite(dir, log, true);
  ASSERT_GT(c.pid, 0);
  ASSERT_TRUE(waitForMark(c, temp));
  ::kill(c.pid, SIGKILL);
  int status = finish(c);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  checkLog("killed");
  ASSERT_TRUE(test::exists(temp)) << "the rename came first";
  const std::string left = TempDir::read(temp);

  ScannedFile file(log);
  ASSERT_TRUE(file.scanned());
  test::deleteEveryFifth(file.store);
  RecordingUi ui;
  ASSERT_FALSE(file.rewrite(ui));
  EXPECT_EQ(ui.notices, std::vector<RewriteNotice>{RewriteNotice::TempLeftOver});
  EXPECT_EQ(TempDir::read(temp), left);
  EXPECT_EQ(TempDir::read(log), oldBytes);
}

}  // namespace
}  // namespace kiro

// A rewrite killed at any moment: the log is always either the old content
// or the new, never a mix, never missing; and since KIRO.TMP has no name
// until just before the rename, nothing else is left behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "session/log_rewrite.h"
#include "session/log_rewrite_fixture.h"
#include "support/temp_dir.h"

namespace kiro {
namespace {

using test::RecordingUi;
using test::ScannedFile;
using test::TempDir;
using Clock = std::chrono::steady_clock;

// Scans and rewrites the log at `path` in a child process; the child's
// pid, or -1.
pid_t startRewrite(const std::string& path) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int rc = 1;
  {
    ScannedFile file(path);
    if (file.scanned()) {
      test::deleteEveryFifth(file.store);
      RecordingUi ui;
      rc = file.rewrite(ui) ? 0 : 2;
    }
  }
  ::_exit(rc);
}

TEST(LogRewriteKill, TheLogIsAlwaysTheOldOrTheNewContent) {
  TempDir dir;
  std::string log = dir.file("capture.log");
  std::string oldBytes;
  ASSERT_TRUE(test::writeGeneratedLog(log, 11, 12u << 20));
  oldBytes = TempDir::read(log);

  // One whole run first: the new content and how long a run takes.
  auto t0 = Clock::now();
  pid_t pid = startRewrite(log);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto whole = Clock::now() - t0;
  std::string newBytes = TempDir::read(log);
  ASSERT_NE(newBytes, oldBytes);

  // Kill moments spread over the whole run and a little past it, each
  // shifted by a random amount.
  const int kills = 14;
  std::uint32_t seed = static_cast<std::uint32_t>(Clock::now().time_since_epoch().count());
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole) * 6 / 5;
  int sawOld = 0, sawNew = 0, namedInTheInstant = 0;
  const std::string temp = dir.file("KIRO.TMP");
  // On a loaded machine a run can take longer than the measured one, so
  // every kill could land before the rename: late kills then wait longer
  // and longer, a bounded number of times, until the new content is seen.
  const int lateKills = 6;
  for (int i = 0; i < kills || (sawNew == 0 && i < kills + lateKills); ++i) {
    test::writeFile(log, oldBytes);
    auto step = span / kills;
    auto at = i < kills ? step * i + std::chrono::microseconds(rng() % static_cast<std::uint32_t>(step.count() + 1))
                        : span * (2 << (i - kills));
    pid = startRewrite(log);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(at);
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::string now = TempDir::read(log);
    ASSERT_TRUE(test::exists(log)) << "kill " << i;
    if (now == oldBytes)
      ++sawOld;
    else if (now == newBytes)
      ++sawNew;
    else
      FAIL() << "kill " << i << " after " << at.count() << " us left " << now.size() << " bytes of neither content";
    // Only a kill in the instant between naming the finished copy and the
    // rename can leave it, whole, beside the old log.
    if (test::exists(temp)) {
      EXPECT_EQ(now, oldBytes) << "kill " << i;
      EXPECT_EQ(TempDir::read(temp), newBytes) << "kill " << i;
      ++namedInTheInstant;
      ::unlink(temp.c_str());
    }
  }
  EXPECT_LE(namedInTheInstant, 1);
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace
}  // namespace kiro

/*
 * Checks the worker pool by its results: shared pieces are done exactly once, helper threads run
 * with SIGINT and SIGTERM blocked, and the worker count stays between one and the processors. The
 * jobs report through atomics and a locked set, which the tests read only after runWorkers has
 * returned.
 */
#include "sort/worker_team.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace kiro {
namespace {

TEST(WorkerTeam, EveryPieceOfAJobIsDoneOnceWhateverTheWorkers) {
  for (unsigned want : {1u, 2u, 5u, 200u}) {
    SCOPED_TRACE(want);
    constexpr unsigned pieces = 10000;
    std::vector<std::atomic<int>> done(pieces);
    std::atomic<unsigned> next{0};
    std::mutex m;
    std::set<unsigned> numbers;
    auto job = [&](unsigned w) {
      {
        std::lock_guard<std::mutex> lock(m);
        numbers.insert(w);
      }
      // The number is drawn before it is tested, so a worker that draws 10000 or more stops
      // without touching done.
      for (unsigned p; (p = next.fetch_add(1)) < pieces;) done[p].fetch_add(1);
    };
    const unsigned ran = runWorkers(want, job);
    EXPECT_GE(ran, 1u);
    EXPECT_LE(ran, want);
    // The workers are numbered 0 (the calling thread) to ran - 1.
    EXPECT_EQ(numbers.size(), ran);
    EXPECT_EQ(*numbers.rbegin(), ran - 1);
    for (unsigned p = 0; p < pieces; ++p) ASSERT_EQ(done[p].load(), 1) << p;
  }
}

TEST(WorkerTeam, HelpersLeaveSignalsToTheCallingThread) {
  std::atomic<int> blocked{0}, unblocked{0};
  auto job = [&](unsigned w) {
    sigset_t now;
    // With a null set the call changes nothing and only reads the mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    if (w == 0) return;
    (sigismember(&now, SIGINT) && sigismember(&now, SIGTERM) ? blocked : unblocked).fetch_add(1);
  };
  sigset_t before, after;
  pthread_sigmask(SIG_BLOCK, nullptr, &before);
  const unsigned ran = runWorkers(3, job);
  pthread_sigmask(SIG_BLOCK, nullptr, &after);
  // Worker 0 returns before it counts, which leaves ran - 1 helpers.
  EXPECT_EQ(blocked.load(), static_cast<int>(ran) - 1);
  EXPECT_EQ(unblocked.load(), 0);
  EXPECT_EQ(sigismember(&after, SIGINT), sigismember(&before, SIGINT));
}

TEST(WorkerTeam, WorkersForStaysWithinTheProcessors) {
  const unsigned cores = availableProcessors();
  EXPECT_GE(cores, 1u);
  EXPECT_EQ(workersFor(0, 100), 1u);
  EXPECT_EQ(workersFor(150, 100), 1u);
  EXPECT_EQ(workersFor(200, 100), std::min(2u, cores));
  EXPECT_EQ(workersFor(1u << 30, 1), cores);
}

}  // namespace
}  // namespace kiro

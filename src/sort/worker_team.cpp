/*
 * Runs one job on the calling thread and on joined helper threads, and works out how many workers
 * are worth having. workersFor caps its answer by availableProcessors; runWorkers applies the
 * maxWorkers bound again, since its arrays have that size.
 */
#include "sort/worker_team.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "base/quiet_thread.h"

namespace kiro {
namespace {

// Threads beyond this bring a block sort nothing but contention.
constexpr unsigned maxWorkers = 64;

struct Helper {
  void (*job)(void*, unsigned);
  void* context;
  unsigned worker;
};

void* runHelper(void* arg) {
  const Helper* h = static_cast<const Helper*>(arg);
  h->job(h->context, h->worker);
  return nullptr;
}

}  // namespace

unsigned availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  long n = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n <= 0) return 1;
  return n > static_cast<long>(maxWorkers) ? maxWorkers : static_cast<unsigned>(n);
}

// At 16384 items a worker, 100000 items want 6 workers, but get 4 on 4 processors.
unsigned workersFor(std::size_t items, std::size_t perWorker) {
  const std::size_t want = perWorker == 0 ? items : items / perWorker;
  const unsigned cores = availableProcessors();
  if (want <= 1) return 1;
  return want < cores ? static_cast<unsigned>(want) : cores;
}

unsigned runWorkers(unsigned count, void (*job)(void* context, unsigned worker), void* context) {
  if (count > maxWorkers) count = maxWorkers;
  Helper helpers[maxWorkers];
  pthread_t threads[maxWorkers];
  unsigned started = 0;
  if (count > 1) {
    for (unsigned w = 1; w < count; ++w) {
      helpers[started] = Helper{job, context, w};
      // Stopping at the first failure keeps the worker numbers without gaps.
      if (!startQuietThread(threads[started], runHelper, &helpers[started])) break;
      ++started;
    }
  }
  job(context, 0);
  // Helpers read their entries from this stack frame, so all must end before it goes.
  for (unsigned i = 0; i < started; ++i) pthread_join(threads[i], nullptr);
  return started + 1;
}

}  // namespace kiro

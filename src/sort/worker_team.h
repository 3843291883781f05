#pragma once

#include <cstddef>

namespace kiro {

// Threads for the sort: a job run on the calling thread and on helper
// threads at once. Helpers are created with pthread_create and its result
// tested; those that cannot be had are simply not there, so a job must hand
// its work out as it goes (an atomic counter, a task pool) and be finished
// by whichever workers run it, the calling thread alone included. Helpers
// run with every signal blocked: signals stay with the program's thread.
// Every helper has ended when runWorkers returns.

// The processors this process may run on (at least 1).
unsigned availableProcessors();

// How many workers a job of `items` pieces of work deserves when each
// worker should get at least `perWorker` of them: between 1 and
// availableProcessors().
unsigned workersFor(std::size_t items, std::size_t perWorker);

// Runs job(context, w) for w = 0 (on the calling thread) and for w = 1, 2,
// ... on up to count - 1 helper threads; returns the number of workers that
// ran (1 when no helper could be created).
unsigned runWorkers(unsigned count, void (*job)(void* context, unsigned worker), void* context);

// The same with any callable taking the worker's number.
template <class Job>
unsigned runWorkers(unsigned count, Job& job) {
  return runWorkers(
      count, [](void* c, unsigned w) { (*static_cast<Job*>(c))(w); }, &job);
}

}  // namespace kiro

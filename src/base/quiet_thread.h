#pragma once

#include <pthread.h>
#include <sched.h>

#include <initializer_list>

// Helper threads (the sort's workers, the scan's page filler and read-ahead,
// the list writer, the copy's read-ahead) take none of the program's
// signals: an ending signal, SIGWINCH or SIGTSTP is always handled on the
// program's own thread, which owns the terminal.
namespace kiro {

// Starts `run(arg)` on a new thread with every signal blocked but those in
// `kept` (signals a system call on the thread itself raises, such as
// SIGPIPE for a write, which must act as they would on the caller). The
// caller's own mask is left as it was. False when no thread can be had.
bool startQuietThread(pthread_t& thread, void* (*run)(void*), void* arg, std::initializer_list<int> kept = {});

// Tells the processor that this thread is spinning on another one.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// One step of waiting for another thread's work of a few microseconds
// (`spins` counts the steps, from 0): a pause for the first few thousand,
// then the processor handed on at each step, for when that thread is not
// running.
inline void waitStep(unsigned& spins) {
  if (spins++ < 4096) spinPause();
  else sched_yield();
}

}  // namespace kiro

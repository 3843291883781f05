#include "base/quiet_thread.h"

#include <signal.h>

namespace kiro {

bool startQuietThread(pthread_t& thread, void* (*run)(void*), void* arg, std::initializer_list<int> kept) {
  // A new thread starts with the mask in force where it is created.
  sigset_t mask, old;
  sigfillset(&mask);
  for (int s : kept) sigdelset(&mask, s);
  const bool masked = pthread_sigmask(SIG_SETMASK, &mask, &old) == 0;
  const bool started = pthread_create(&thread, nullptr, run, arg) == 0;
  if (masked) pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return started;
}

}  // namespace kiro

/*
 * Keeps one path in a fixed buffer for a signal handler to unlink, and blocks the ending signals
 * by scope while that path changes.
 */
#include "platform/dos/signal_files.h"

#include <unistd.h>

#include <cstring>

namespace kiro {

namespace {

constexpr std::size_t pathSize = 4096;
char removedPath[pathSize];
volatile sig_atomic_t removedSet = 0;

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
  return set;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t set = endingSignals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

// Restores the saved mask instead of unblocking, so nested scopes keep the signals held until the
// outermost ends.
EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void setFileRemovedOnSignal(const std::string& path) {
  EndingSignalsHeld held;
  removedSet = 0;
  if (path.empty() || path.size() >= pathSize) return;
  // The + 1 copies the terminating NUL, so the longest path kept has 4095 bytes.
  std::memcpy(removedPath, path.c_str(), path.size() + 1);
  removedSet = 1;
}

void removeFileOnSignal() {
  if (removedSet) ::unlink(removedPath);
}

}  // namespace kiro

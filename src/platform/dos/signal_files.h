#pragma once

#include <csignal>
#include <string>

// The program's one work file outside its private work directory (the log
// rewrite's KIRO.TMP, made in the log's own directory) and the signals that
// end the program: the signal path removes that file while it stands under
// the program's name, and the steps that give it a name or take it away
// again run with those signals held back, so that a signal never comes
// between a step and its record.
namespace kiro {

// Holds back SIGINT, SIGTERM, SIGHUP and SIGQUIT for its scope; one that
// came meanwhile is taken when the scope ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The file the signal path removes from now on (a path too long for the
// fixed buffer is left to the normal ways out), or none with "".
void setFileRemovedOnSignal(const std::string& path);
// Removes that file, if one is set. Async-signal-safe.
void removeFileOnSignal();

}  // namespace kiro

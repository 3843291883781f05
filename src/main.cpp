/*
 * Hands the arguments to shell mode or a session; its result becomes the exit status.
 */
#include "cli/shell_mode.h"
#include "session/session_sequence.h"

int main(int argc, char** argv) {
  if (kiro::isShellMode(argc, argv)) return kiro::runShellMode(argc, argv);
  return kiro::runSession(argc, argv);
}

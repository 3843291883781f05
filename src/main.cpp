#include "msgops/list_command.h"
#include "session/session_sequence.h"

int main(int argc, char** argv) {
  if (kiro::isListMode(argc, argv)) return kiro::runListMode(argc, argv);
  return kiro::runSession(argc, argv);
}

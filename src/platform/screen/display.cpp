/*
 * Keeps one display pointer it does not own; presentScreen hands it the global frame.
 */
#include "platform/screen/display.h"

namespace kiro {
namespace {
Display* current = nullptr;
}  // namespace

void setDisplay(Display* d) { current = d; }
Display* display() { return current; }

void presentScreen() {
  if (current) current->present(textScreen(), graphics());
}

}  // namespace kiro

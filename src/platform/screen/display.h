#pragma once

#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"

// The one way the program reaches the monitor and the buzzer. The terminal
// renderer is the program's display; tests put a HeadlessDisplay in.
namespace kiro {

class Display {
 public:
  virtual ~Display() = default;
  // Shows the VRAM and the plane as they are now.
  virtual void present(const TextScreen& screen, const GraphicsPlane& plane) = 0;
  // One short tone, now.
  virtual void beep() = 0;
};

// Sets the display (nullptr: none; presenting and beeping then do nothing).
// The caller keeps it alive while it is set.
void setDisplay(Display* display);
Display* display();

// Renders textScreen() and graphics() to the display: called before every
// key wait.
void presentScreen();

}  // namespace kiro

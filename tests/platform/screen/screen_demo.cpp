// Draws the demo screen on the real terminal and waits for 'q'.
#include <unistd.h>

#include <cstdio>

#include "demo_screen.h"
#include "platform/screen/display.h"
#include "platform/screen/terminal.h"

int main() {
  kiro::Status s = kiro::openTerminal();
  if (!s) {
    std::fprintf(stderr, "screen_demo: %s\n", kiro::terminalFailureText());
    return 1;
  }
  kiro::WindowSave window = kiro::test::drawDemoScreen(kiro::textScreen(), kiro::graphics());
  kiro::presentScreen();
  char c = 0;
  while (read(0, &c, 1) == 1 && c != 'q') {
    // Each other key moves the bar one row down.
    static int bar = 6;
    kiro::textScreen().setAttributes(bar, 0, 80, 0x01);
    bar = bar < 18 ? bar + 1 : 3;
    kiro::textScreen().setAttributes(bar, 0, 80, 0x05);
    kiro::presentScreen();
  }
  kiro::closeTerminal();
  return 0;
}

/*
 * Writes text straight to standard output and holds the terminal in raw mode for the lifetime of
 * one object. Both do nothing unless terminalOpen() is true.
 */
#include "platform/screen/child_console.h"

#include <errno.h>
#include <unistd.h>

#include "platform/screen/terminal.h"

namespace kiro {

void writeToConsole(std::string_view utf8) {
  if (!terminalOpen()) return;
  const char* p = utf8.data();
  std::size_t n = utf8.size();
  while (n > 0) {
    ssize_t w = ::write(STDOUT_FILENO, p, n);
    if (w < 0) {
      // A signal can stop the write before any byte went out, so it is tried again.
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

ConsoleKeyMode::ConsoleKeyMode() {
  // changed_ stays false here, so the destructor never restores modes that were not read.
  if (!terminalOpen() || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSAFLUSH: the keys typed while the child ran are dropped with the change.
  changed_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
}

ConsoleKeyMode::~ConsoleKeyMode() {
  if (changed_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
}

}  // namespace kiro

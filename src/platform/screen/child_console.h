#pragma once

#include <termios.h>

#include <string_view>

// The console while a child program has the terminal, between
// suspendTerminal and resumeTerminal (terminal.h): the normal screen, the
// modes the terminal had before the program took it. The program writes
// its few lines there itself and reads the one key that ends the child's
// turn. Outside a hand-over (no terminal open: tests) these do nothing.
namespace kiro {

// Writes `utf8` to standard output as it stands.
void writeToConsole(std::string_view utf8);

// While it lives: the terminal in raw mode on the normal screen (no echo,
// no line editing, CTRL+C a key rather than a signal), and what was typed
// while the child ran discarded. The modes found are put back at the end.
class ConsoleKeyMode {
 public:
  ConsoleKeyMode();
  ~ConsoleKeyMode();
  ConsoleKeyMode(const ConsoleKeyMode&) = delete;
  ConsoleKeyMode& operator=(const ConsoleKeyMode&) = delete;

 private:
  bool changed_ = false;
  termios saved_{};
};

}  // namespace kiro

// A small tool for trying the key decoder on a real terminal: prints the
// KeyCode, shift bits and text of every key it reads, one per line. CTRL+]
// ends it. With -r it also asks the terminal for its extended key reporting.
// With -e it runs the line editor on the whole program's terminal screen
// and prints the Shift JIS bytes it was left with on standard error.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/input/key_reporting.h"
#include "platform/input/line_editor.h"
#include "platform/input/terminal_key_source.h"
#include "platform/screen/terminal.h"
#include "platform/screen/text_screen.h"

namespace {

int editDemo() {
  kiro::requestKeyReporting();
  if (!kiro::openTerminal()) {
    std::fprintf(stderr, "key_echo: %s\n", kiro::terminalFailureText());
    return 1;
  }
  kiro::textScreen().putText(3, 2, 0xE1, "edit:");
  char buffer[41] = "abc";
  kiro::textScreen().putText(3, 10, 0x41, buffer);
  kiro::exitEnabled().setOnly({kiro::ExitKey::Esc});
  kiro::EditResult r = kiro::editLine(kiro::EditField{3, 10, 0x41, 40}, buffer, 1, kiro::CursorStart::AtEnd);
  kiro::closeTerminal();
  std::fprintf(stderr, "%s:", r == kiro::EditResult::Accepted ? "accepted" : "left");
  for (const char* p = buffer; *p; ++p) std::fprintf(stderr, " %02X", static_cast<unsigned char>(*p));
  std::fprintf(stderr, "\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "-e") == 0) return editDemo();
  termios saved{};
  if (tcgetattr(0, &saved) != 0) {
    std::fprintf(stderr, "key_echo: standard input is not a terminal\n");
    return 1;
  }
  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_oflag |= OPOST;
  tcsetattr(0, TCSANOW, &raw);
  const char* term = std::getenv("TERM");
  bool reporting = argc > 1 && std::strcmp(argv[1], "-r") == 0;
  if (reporting) std::fputs(std::string(kiro::keyReportingOn(term ? term : "")).c_str(), stdout);
  std::printf("ready\n");
  std::fflush(stdout);
  kiro::TerminalKeySource source(0);
  for (;;) {
    std::optional<kiro::KeyEvent> e = source.peek(-1);
    if (!e) continue;
    source.pop();
    if (e->code == 0x281D) break;  // CTRL+]
    std::printf("key %04X shift %02X text [%s]\n", e->code, e->shift, e->text.data());
    std::fflush(stdout);
  }
  if (reporting) std::fputs(std::string(kiro::keyReportingOff(term ? term : "")).c_str(), stdout);
  std::fflush(stdout);
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}

/*
 * Lends the terminal to a child program for the lifetime of a ChildSession: the constructor
 * suspends the screen, the destructor restores it. runCommandLine wraps one command or an
 * interactive shell in such a session and reports only whether it started.
 */
#include "msgops/child_session.h"

#include "config/settings.h"
#include "msgops/child_texts.h"
#include "platform/dos/child_process.h"
#include "platform/input/keyboard.h"
#include "platform/screen/child_console.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/terminal.h"

namespace kiro {

ChildSession::ChildSession() {
  suspendTerminal();
  writeToConsole("\r\n");
}

ChildSession::~ChildSession() {
  // A key the child left half-sent, or a latch set before it, must not act
  // on the screen that comes back.
  flushKeys();
  clearKeyLatches();
  resumeTerminal();
}

Result<int> ChildSession::run(const std::string& line) { return runShellCommand(line, ChildTerminal::Keep); }

Result<int> ChildSession::runInteractive() { return runShell(ChildTerminal::Keep); }

void ChildSession::waitForAnyKey() {
  ConsoleKeyMode raw;
  writeToConsole("\r\n");
  if (!optionOn(option::beepOff)) writeToConsole("\a");
  writeToConsole(sjisToUtf8(child_text::pressAnyKey));
  flushKeys();
  (void)readKey();
  flushKeys();
  writeToConsole("\r\n");
}

CommandRun runCommandLine(const std::string& line) {
  ChildSession session;
  if (line.empty()) return session.runInteractive() ? CommandRun::Ran : CommandRun::NotStarted;
  // The result is kept until after the pause, which therefore also follows a failed start. The
  // session ends only on return, so the child's output stays visible until a key is pressed.
  Result<int> r = session.run(line);
  session.waitForAnyKey();
  return r ? CommandRun::Ran : CommandRun::NotStarted;
}

}  // namespace kiro

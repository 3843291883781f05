#include "session/startup.h"

#include <unistd.h>

#include <string>

#include "platform/dos/child_process.h"
#include "platform/dos/path_names.h"
#include "platform/dos/signal_files.h"
#include "platform/dos/system_paths.h"
#include "platform/screen/display.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/terminal.h"
#include "platform/screen/text_screen.h"
#include "platform/sound/clock.h"
#include "session/session_texts.h"
#include "session/stderr_text.h"

namespace kiro {
namespace {

bool takenOver = false;
bool pathsSet = false;

void writePlain(const char* text) { writeStderrText(text); }

// A child program gets the terminal in its normal state and the program
// takes it back afterwards; the caller stops and restarts the clock and
// redraws.
void beforeChild() { suspendTerminal(); }

void afterChild() { resumeTerminal(); }

// The signal path's removals: the private work directory, and the log
// rewrite's KIRO.TMP while it stands in the log's directory.
void removeWorkFilesOnSignal() {
  removeWorkDirOnSignal();
  removeFileOnSignal();
}

}  // namespace

Status startUp() {
  // MS-DOS checked its version here; the host needs a terminal instead.
  if (!::isatty(0) || !::isatty(1)) {
    writePlain("\r\nkiro: standard input and output must be a terminal\r\n");
    return failWith(ErrorCode::NotReady);
  }
  comspecPath() = findCommandInterpreter();
  if (comspecPath().empty()) {
    writeStderrText(session_texts::comspecMissing);
    return failWith(ErrorCode::NotFound);
  }
  envLogDir() = getEnv("KIRO");
  programDir() = findProgramDir();
  // A program directory that cannot be made shows when KIRO.CFG cannot be
  // opened: the disk fatal end, after the terminal is taken over.
  if (!programDir().empty()) (void)makeProgramDir();
  tempDir() = findTempDir(programDir());
  auto cwd = currentDir();
  startDir() = cwd ? *cwd : std::string();
  pathsSet = true;

  // The take-over: the terminal (raw mode, alternate screen, cursor off,
  // the handlers that give it back on signals), then the private work
  // directory, the child-program hooks, the graphics plane and a clear
  // screen.
  if (Status t = openTerminal(); !t) {
    writePlain("\r\nkiro: ");
    writePlain(terminalFailureText());
    writePlain("\r\n");
    return t;
  }
  takenOver = true;
  (void)makeWorkDir();  // without it work files go to tempDir itself
  setSignalCleanup(removeWorkFilesOnSignal);
  setChildProgramHooks(beforeChild, afterChild);
  graphics().initGraphics();
  textScreen().cursorOff();
  textScreen().setLineMode();
  textScreen().clearScreen();
  return ok();
}

void shutdown() {
  if (takenOver) {
    takenOver = false;
    stopClock();
    setChildProgramHooks(nullptr, nullptr);
    graphics().restoreGraphics();
    textScreen().clearScreen();
    presentScreen();
    closeTerminal();
  }
  if (pathsSet) {
    pathsSet = false;
    removeWorkDir();
    std::string dir = startDir();
    removeTrailingSlash(dir);
    if (!dir.empty()) (void)changeDir(dir);
  }
}

bool terminalTakenOver() { return takenOver; }

}  // namespace kiro

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/screen/display.h"
#include "platform/screen/terminal_renderer.h"

// Taking the terminal over and giving it back. Only the renderer writes to
// it (through the TerminalDisplay); only the key decoder reads it.
namespace kiro {

// The renderer on a terminal file descriptor. present() writes one buffer
// with one write; a SIGWINCH since the last present makes it a full redraw
// at the new size.
class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(int fd, ColourMode mode);
  void present(const TextScreen& screen, const GraphicsPlane& plane) override;
  // BEL, written at once.
  void beep() override;
  // The next present redraws everything (after a child program).
  void invalidate() { renderer_.invalidate(); }
  TerminalRenderer& renderer() { return renderer_; }

 private:
  int fd_;
  TerminalRenderer renderer_;
  std::string buffer_;
};

// Extra mode sequences written when the terminal is taken and given back
// (set before openTerminal; for key reporting modes the key decoder needs).
void setExtraTerminalModes(std::string_view enable, std::string_view disable);

// Start-up: standard input and output must be terminals of at least 80
// columns and 20 rows (NotReady, BadInput otherwise, with the reason in
// terminalFailureText()). Sets screenRows (at most 50), puts the terminal
// in raw mode with the alternate screen and the cursor hidden, installs the
// handlers that give it back on SIGINT, SIGTERM, SIGHUP and crash signals,
// learns how wide the terminal draws ambiguous characters (KIRO_AMBIGUOUS,
// else the probe below) and sets a TerminalDisplay as the display. Nothing
// is changed on failure.
Status openTerminal();
// Why openTerminal failed, in plain ASCII for standard error.
const char* terminalFailureText();
// Gives the terminal back: modes, normal screen, cursor on. Idempotent and
// async-signal-safe (used by fatal ends and the signal handlers); the
// display is left set but writes nothing more.
void closeTerminal();
// Around child programs: gives the terminal back, then takes it again and
// makes the next present a full redraw. Nothing when it is not open.
void suspendTerminal();
void resumeTerminal();
bool terminalOpen();
// KIRO_AMBIGUOUS: "narrow" or "wide" (in either case) overrides the probe;
// unset or anything else leaves it to the probe.
std::optional<AmbiguousWidth> ambiguousWidthFromEnvironment();

struct AmbiguousProbe {
  AmbiguousWidth width = AmbiguousWidth::Narrow;
  bool answered = false;
  // What was read besides the answer (keys typed ahead), in order.
  std::string readAhead;
};

// Asks the terminal on (in, out), in raw mode, how wide it draws an
// ambiguous character: writes one, concealed, at row 2 column 1, asks for
// the cursor position (ESC [ 6 n), waits up to timeoutMs for the answer and
// erases the row again. No answer in time, or one that makes no sense,
// counts as narrow; an answer coming later reaches the key decoder, which
// drops cursor position reports.
AmbiguousProbe probeAmbiguousWidth(int in, int out, int timeoutMs);
// How long the start-up probe waits for the terminal's answer.
constexpr int ambiguousProbeTimeoutMs = 250;

// What openTerminal found (Narrow before it ran).
AmbiguousWidth terminalAmbiguousWidth();
// Keys typed ahead that the start-up probe read with its answer, for the
// key reader to take before anything else; empties the store.
std::string takeTerminalReadAhead();

// A function the signal handlers run after giving the terminal back, before
// the signal ends the program (the private work directory is removed this
// way). It must be async-signal-safe.
void setSignalCleanup(void (*cleanup)());

}  // namespace kiro

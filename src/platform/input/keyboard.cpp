#include "platform/input/keyboard.h"

#include <unistd.h>

#include <algorithm>

#include "platform/input/key_sequences.h"
#include "platform/input/terminal_key_source.h"
#include "platform/screen/display.h"
#include "platform/screen/text_screen.h"
#include "platform/sound/beep.h"
#include "platform/sound/clock.h"

namespace kiro {

namespace {

KeySource* currentSource = nullptr;

bool shiftLatch = false;
bool grphLatch = false;
// The key now at the head was seen with a latch applied: taking or dropping
// it uses the latch up.
bool latchedKeySeen = false;
ShiftLatchHook latchHook = nullptr;

void setShiftLatch(bool on) {
  if (shiftLatch == on) return;
  shiftLatch = on;
  if (latchHook) latchHook(on);
}

void useLatches() {
  if (!latchedKeySeen) return;
  latchedKeySeen = false;
  grphLatch = false;
  setShiftLatch(false);
}

// How long one blocking step of a key wait may last.
int waitStepMs() {
  int clock = clockTimeoutMs();
  return clock >= 0 && clock < KeyWaitTickMs ? clock : KeyWaitTickMs;
}

// Between two steps of a wait: the clock moves on and the screen shows it.
void waitTick() {
  tickClock();
  presentScreen();
}

// The oldest waiting key with the latches applied, waiting up to timeoutMs.
// TAB and F12 are not keys of their own here: they set the SHIFT and GRPH
// latches (and make this look return empty, so that the caller redraws).
std::optional<KeyEvent> pendingKey(int timeoutMs) {
  std::optional<KeyEvent> e = keySource().peek(timeoutMs);
  if (!e) return std::nullopt;
  if (e->code == KeyTab && !(e->shift & (CtrlHeld | GrphHeld))) {
    keySource().pop();
    latchedKeySeen = false;
    setShiftLatch(!shiftLatch);
    return std::nullopt;
  }
  if (e->code == KeyGrph) {
    keySource().pop();
    latchedKeySeen = false;
    grphLatch = true;
    return std::nullopt;
  }
  if (shiftLatch) {
    e->code = shiftedKey(e->code);
    e->shift |= ShiftHeld;
  }
  if (grphLatch) e->shift |= GrphHeld;
  latchedKeySeen = shiftLatch || grphLatch;
  return e;
}

void takeKey() {
  keySource().pop();
  useLatches();
}

// Waits for a key, the clock ticking, and leaves it waiting.
KeyEvent awaitKey() {
  presentScreen();
  for (;;) {
    if (std::optional<KeyEvent> e = pendingKey(waitStepMs())) return *e;
    waitTick();
  }
}

}  // namespace

KeySource& keySource() {
  if (currentSource) return *currentSource;
  static TerminalKeySource terminal(STDIN_FILENO);
  return terminal;
}

void setKeySource(KeySource* source) { currentSource = source; }

KeyEvent readKeyEvent() {
  KeyEvent e = awaitKey();
  takeKey();
  return e;
}

KeyCode readKey() { return readKeyEvent().code; }

std::optional<KeyEvent> peekKeyEvent() { return pendingKey(0); }

std::optional<KeyCode> peekKey() {
  std::optional<KeyEvent> e = pendingKey(0);
  if (!e) return std::nullopt;
  return e->code;
}

std::optional<KeyEvent> pollKeyEvent(int timeoutMs) {
  presentScreen();
  std::optional<KeyEvent> e = pendingKey(timeoutMs < 0 ? waitStepMs() : std::min(timeoutMs, waitStepMs()));
  if (!e) tickClock();
  return e;
}

std::optional<KeyCode> pollKey(int timeoutMs) {
  std::optional<KeyEvent> e = pollKeyEvent(timeoutMs);
  if (!e) return std::nullopt;
  return e->code;
}

void takePeekedKey() {
  if (keySource().peek(0)) takeKey();
}

void flushKeys() {
  keySource().flush();
  useLatches();
}

KeyCode readAnswerKey() {
  flushKeys();
  return readKey();
}

std::uint8_t shiftState() {
  std::uint8_t s;
  if (std::optional<KeyEvent> e = pendingKey(0))
    s = e->shift;
  else
    s = keySource().heldModifiers();
  if (shiftLatch) s |= ShiftHeld;
  if (grphLatch) s |= GrphHeld;
  return s;
}

void setShiftLatchHook(ShiftLatchHook hook) { latchHook = hook; }
bool shiftLatched() { return shiftLatch; }
bool grphLatched() { return grphLatch; }
void dropGrphLatch() { grphLatch = false; }

void clearKeyLatches() {
  shiftLatch = false;
  grphLatch = false;
  latchedKeySeen = false;
}

std::optional<char> readCtrlLetter() {
  if (!(shiftState() & CtrlHeld)) return std::nullopt;
  presentScreen();
  for (;;) {
    if (std::optional<KeyEvent> e = pendingKey(waitStepMs())) {
      // With the terminal, a key without CTRL means CTRL is up again.
      if (!(e->shift & CtrlHeld)) return std::nullopt;
      char letter = static_cast<char>(charCode(e->code) + 0x60);
      takeKey();
      return letter;
    }
    if (!(shiftState() & CtrlHeld)) return std::nullopt;
    waitTick();
  }
}

std::optional<char> readGrphLetter() {
  presentScreen();
  for (;;) {
    if (!(shiftState() & GrphHeld)) return std::nullopt;
    std::optional<KeyEvent> e = pendingKey(waitStepMs());
    if (!e) {
      waitTick();
      continue;
    }
    if (!(e->shift & GrphHeld)) return std::nullopt;
    char letter = letterForScanCode(scanCode(e->code));
    takeKey();
    if (letter) return letter;
  }
}

KeyCode waitKey() {
  presentScreen();
  for (;;) {
    if (std::optional<char> c = readCtrlLetter()) {
      char up = (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 0x20) : *c;
      auto alias = [up](std::uint8_t scan) { return makeKey(scan, static_cast<std::uint8_t>(up)); };
      switch (up) {
        case 'E': return alias(ScanUp);
        case 'X': return alias(ScanDown);
        case 'S': return alias(ScanLeft);
        case 'D': return alias(ScanRight);
        case 'R': return alias(ScanRollDown);
        case 'C': return alias(ScanRollUp);
        case 'M': return KeyReturn;
        default: continue;  // dropped; the wait goes on
      }
    }
    std::optional<KeyEvent> e = pendingKey(waitStepMs());
    if (!e) {
      waitTick();
      continue;
    }
    if (e->shift & CtrlHeld) continue;  // readCtrlLetter takes it
    takeKey();
    return e->code;
  }
}

bool askYesNo(int row, int column, std::uint8_t attr) {
  TextScreen& screen = textScreen();
  flushKeys();
  screen.setCursorPos(row, column);
  screen.setCursorShape(CursorBlink::Normal, CursorForm::Block);
  bool yes;
  for (;;) {
    std::uint8_t scan = scanCode(readKey());
    if (scan == ScanY || scan == ScanReturn) {
      yes = true;
      break;
    }
    if (scan == ScanN || scan == ScanEsc) {
      yes = false;
      break;
    }
    beep();
  }
  screen.putText(row, column, attr, yes ? "Y" : "N");
  screen.cursorOff();
  return yes;
}

}  // namespace kiro

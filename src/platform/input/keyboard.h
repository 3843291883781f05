#pragma once

#include <cstdint>
#include <optional>

#include "platform/input/key_code.h"
#include "platform/input/key_source.h"

// Reading keys the way every screen of the program does. Each wait presents
// the screen first and keeps the clock ticking while it waits.
namespace kiro {

// The source every keyboard operation reads; the terminal source until
// setKeySource names another (nullptr puts the terminal source back).
KeySource& keySource();
void setKeySource(KeySource* source);

// Keys typed ahead are kept and taken in order, one key per take, so that
// every key pressed counts (a burst of DOWN moves as many rows). They are
// dropped only before a question or a notice that waits for an answer
// (readAnswerKey, askYesNo), so that a burst typed before it appeared
// cannot answer it.

// Waits for a key and removes only that key.
KeyCode readKey();
// The same with the shift state and typed text the key came with.
KeyEvent readKeyEvent();

// The oldest waiting key, left waiting; empty when none is waiting. Does not
// block and does not present the screen.
std::optional<KeyCode> peekKey();
std::optional<KeyEvent> peekKeyEvent();

// For loops that poll for a key while they show something (the title list,
// the viewer): presents the screen, waits up to timeoutMs (at most one clock
// step; negative = one clock step) for a key and ticks the clock. The key
// stays waiting. Use this rather than spinning on peekKey.
std::optional<KeyCode> pollKey(int timeoutMs = -1);
std::optional<KeyEvent> pollKeyEvent(int timeoutMs = -1);
// Takes the key that peekKeyEvent or pollKeyEvent looked at, without
// presenting the screen again; nothing when no key is waiting.
void takePeekedKey();

// Drops every waiting key (keys typed ahead), never splitting a sequence or a
// UTF-8 character still arriving.
void flushKeys();

// The wait of a notice or a window that waits for any key: drops the keys
// typed ahead first, then waits for a key and removes it.
KeyCode readAnswerKey();

// Waits for a key and removes it; the keys typed after it stay waiting.
// CTRL+E, X, S, D, R, C act as UP, DOWN, LEFT, RIGHT, ROLL DOWN, ROLL UP
// (their scan code with the upper-case letter as character code), CTRL+M as
// RETURN (1C0Dh); any other CTRL+letter is dropped and the wait goes on.
KeyCode waitKey();

// The shift byte: ShiftHeld, CtrlHeld, GrphHeld as the oldest waiting key
// came with them (the terminal reports modifiers only with a key), or as held
// with no key where the source can tell, plus SHIFT while latched by TAB and
// GRPH while latched by F12. 0 = none.
std::uint8_t shiftState();

// TAB latches SHIFT for the next key (the host's terminals cannot report a
// held SHIFT): the key after it is taken as with SHIFT (f1 as SHIFT+f1, HOME
// as CLR, UP as SHIFT+UP, ...); a second TAB drops the latch. The hook is
// called with true when the latch is set and false when it is used up or
// dropped, so that a screen can show its SHIFT label set meanwhile; it is
// called from inside the key waits, which present the screen afterwards.
using ShiftLatchHook = void (*)(bool latched);
void setShiftLatchHook(ShiftLatchHook hook);
bool shiftLatched();
// F12 has latched GRPH and no key has used the latch yet (the GRPH list is
// wanted); dropGrphLatch lets the next key come without GRPH.
bool grphLatched();
void dropGrphLatch();
// Drops the SHIFT and GRPH latches without a hook call (a screen that takes
// over, tests).
void clearKeyLatches();

// With CTRL held: waits until a key comes or CTRL is released; a CTRL+letter
// is taken and gives its lower-case letter 'a'..'z' (character code + 60h).
// Empty ("not held") when CTRL is not held or was released. A key whose
// character code + 60h is no letter gives that byte all the same, as the
// PC-98 does; callers compare letters.
std::optional<char> readCtrlLetter();

// While GRPH is held (Alt+letter, or F12 then a letter): the upper-case
// letter 'A'..'Z' of the letter key pressed, found by scan code, the key
// taken. Other keys are dropped one by one while GRPH stays held. Empty
// ("not held") when GRPH is not, or no longer, held (a key without GRPH
// after F12 ends it and is dropped).
std::optional<char> readGrphLetter();

// The yes/no question: drops the keys typed ahead, then with a block cursor
// at (row, column) reads keys until Y or RETURN (yes) or N or ESC (no) by
// scan code, so any case and keyboard mode answer; any other key beeps
// (always, whatever beepOff says) and is ignored. Writes 'Y' or 'N' at
// (row, column) with attr, turns the cursor off.
bool askYesNo(int row, int column, std::uint8_t attr);

// Wait granularity: the clock is ticked at least this often while a wait
// blocks.
constexpr int KeyWaitTickMs = 200;

}  // namespace kiro

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

// Pieces the title list and the message viewer share: the attributes they
// write with, the beeps that follow beepOff, the position fields of row 2,
// the quit question and the help windows.
namespace kiro {

std::uint8_t textAttr();
std::uint8_t accentAttr();
std::uint8_t titleAttr();

// Row 2, columns 41 to 54: `position` (1-based) right-aligned to column 45
// with commas, "/", the record count right-aligned to column 52, "Titles".
void drawPositionFields(std::uint32_t position, std::string_view recordCountText);
// Only the position number (the cursor moved).
void drawPositionNumber(std::uint32_t position);

// f10 of both screens: beeps, then true at once under noQuitQuery, else asks
// "ＫＩＲＯを終了します( Y or N) --> [Y]" in a window on rows 10 to 12.
bool confirmQuit();

// A help window from column 18 to 61, rows top..bottom, "<< KIRO HELP >>"
// on the top frame row, `lines` from row top + 1; waits for any key and
// closes. Shows nothing when the window cannot be opened. On a screen too
// short for it the window moves up to end above the function-key row.
void showHelpWindow(int top, int bottom, const char* const* lines, int lineCount);

// The cells one Shift JIS character at `s` takes on the text screen: JIS
// rows 9 to 11 are one-cell characters on the PC-98.
int cellsOfChar(const unsigned char* s);

}  // namespace kiro

#include "browser/key_labels.h"
#include "platform/input/key_code.h"

namespace kiro {

// One key of the title list's or the viewer's loop.
struct BrowserKey {
  KeyCode code = 0;
  char grphLetter = 0;  // 'A'..'Z' for GRPH + letter (code is then 0)
};

// Draws `normal`, shows `shifted` while SHIFT is held or latched, and takes
// the oldest key, dropping the keys typed ahead. CTRL+E, X, S, D, R, C, M
// come back as UP, DOWN, LEFT, RIGHT, ROLL DOWN, ROLL UP and RETURN; '?'
// as HELP.
BrowserKey takeBrowserKey(KeyLabelSet normal, KeyLabelSet shifted);

}  // namespace kiro

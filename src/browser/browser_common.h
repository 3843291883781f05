#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/command.h"

// Pieces the title list and the message viewer share: the attributes they
// write with, the position fields of row 2 and the quit question.
namespace kiro {

std::uint8_t textAttr();
std::uint8_t accentAttr();
std::uint8_t titleAttr();

// Row 2, columns 41 to 54: `position` (1-based) right-aligned to column 45
// with commas, "/", the record count right-aligned to column 52, "Titles".
void drawPositionFields(std::uint32_t position, std::string_view recordCountText);
// Only the position number (the cursor moved).
void drawPositionNumber(std::uint32_t position);

// f10 of both screens: beeps, then Quit at once under noQuitQuery, else asks
// "ＫＩＲＯを終了します( Y or N) --> [Y]" in a window on rows 10 to 12: Quit
// on yes, Stay on no.
CommandOutcome confirmQuit();

// HELP of both screens: the "<< KIRO HELP >>" window from column 18 to 61,
// rows top to bottom, `lines` from column 20; until any key.
void showScreenHelp(std::uint8_t top, std::uint8_t bottom, std::span<const char* const> lines);

// The cells one Shift JIS character at `s` takes on the text screen: JIS
// rows 9 to 11 are one-cell characters on the PC-98.
int cellsOfChar(const unsigned char* s);

}  // namespace kiro

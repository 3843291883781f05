#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/command.h"

// Pieces the title list and the message viewer share: the attributes they
// write with, the position fields of row 2 and the quit question.
namespace kiro {

std::uint8_t textAttr();
std::uint8_t accentAttr();
std::uint8_t titleAttr();

// Where row 2 of the title list and of the viewer puts its fields for a
// list of `recordCountText` titles. Up to 9,999 titles: the caption from
// column 1 in 27 cells, the mode label at 29, the position right-aligned to
// column 45, "/" at 46, the count right-aligned to 52, "Titles" at 54. A
// larger count takes the position and the count fields as wide as its
// digits and commas (13 cells for 4,294,967,295): "Titles" ends in column
// 60, before the clock at 62, and the mode label and the caption move left
// to make room.
struct HeaderLayout {
  int captionCells;   // the caption stands in columns 1 .. captionCells
  int modeColumn;     // "[ Normal ]" and the other mode labels (10 cells)
  int positionRight;  // the position field ends here
  int positionWidth;  // and is this wide: every position fits it
  int slashColumn;    // "/"
  int countRight;     // the count field ends here
  int countWidth;
  int titlesColumn;    // "Titles"
  int viewerTitleEnd;  // the viewer's header line ends before this column
};
HeaderLayout headerLayout(std::string_view recordCountText);

// The position number (1-based), "/", the record count and "Titles", each
// field cleared first.
void drawPositionFields(const HeaderLayout& layout, std::uint32_t position, std::string_view recordCountText);
// Only the position number (the cursor moved), its whole field cleared.
void drawPositionNumber(const HeaderLayout& layout, std::uint32_t position);

// The caption "[ name ]" as it fits `cells`: a name too long is shortened
// with the cut marker (keeping its end, where log names differ) and the
// brackets stay.
std::string fitCaption(std::string_view caption, int cells);

// f10 of both screens: beeps, then Quit at once under noQuitQuery, else asks
// "ＫＩＲＯを終了します( Y or N) --> [Y]" in a window on rows 10 to 12: Quit
// on yes, Stay on no.
CommandOutcome confirmQuit();

// HELP of both screens: the "<< KIRO HELP >>" window from column 18 to 61,
// rows top to bottom, `lines` from column 20; until any key.
void showScreenHelp(std::uint8_t top, std::uint8_t bottom, std::span<const char* const> lines);

}  // namespace kiro

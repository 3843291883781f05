#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Shift JIS text measured in screen cells, and cut to fit a field.
namespace kiro {

// The cells one Shift JIS character at `s` takes on the text screen: a
// double-byte character takes two, except JIS rows 9 to 11, which are
// one-cell characters on the PC-98.
int cellsOfChar(const unsigned char* s);
int cellsOfChar(const char* s);

// The cells the whole text takes.
int textCells(std::string_view s);

// Bytes of the longest head of s that takes at most `cells` cells (never
// ending inside a character).
std::size_t headWithin(std::string_view s, int cells);

// Offset of the longest tail of s that takes at most `cells` cells (never
// starting on a trail byte).
std::size_t tailWithin(std::string_view s, int cells);

// The mark that stands for the part of a text left out.
inline constexpr char cutMarker = '~';

// s itself when it takes at most `cells` cells. Otherwise its head, the
// marker and its tail, the tail taking two thirds of the room: names that
// share a long beginning mostly differ at their end (a date, a number, the
// extension). The result may be a cell short of `cells` where a double-width
// character does not fit; it is never longer.
std::string shortenToCells(std::string_view s, int cells);

}  // namespace kiro

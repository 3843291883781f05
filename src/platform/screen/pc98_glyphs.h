#pragma once

#include <cstdint>

#include "platform/screen/jis_code.h"

// How the PC-98 character ROM's codes look on a Unicode terminal.
namespace kiro {

// A single-byte character word (high byte 0). Control bytes and codes with
// no glyph give ' ', so nothing from text ever reaches a terminal as a
// control byte.
char32_t singleByteGlyph(std::uint8_t code);
// A one-cell JIS character of rows 9 to 11: row 9 as ASCII, row 10 as
// half-width katakana, row 11 as narrow box pieces.
char32_t oneCellGlyph(JisCode jis);
// A two-cell JIS character: CP932 with the NEC rows, the NEC box drawing
// of row 12 as U+2500.., U+3013 for codes with no character.
char32_t twoCellGlyph(JisCode jis);
// For a box piece shown in two cells: the line that carries its right arm
// into the second cell, or 0.
char32_t rightArmFill(char32_t glyph);

// For a glyph that must fill exactly one cell on a terminal that draws East
// Asian ambiguous characters two cells wide: a character narrow on every
// terminal that stands for it (ASCII lines and '+' for box pieces, the
// nearest ASCII shape for the rest). Narrow glyphs come back unchanged.
char32_t narrowForm(char32_t glyph);

enum class GlyphWidth : std::uint8_t { Narrow, Wide, Uncertain };
// The width every terminal agrees on, or Uncertain (East Asian ambiguous
// and everything the renderer must not trust).
GlyphWidth glyphWidth(char32_t c);

}  // namespace kiro

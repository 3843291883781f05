#pragma once

#include <array>
#include <cstdint>

// The conversion tables of the ESC/P command set: JIS X 0208 codes (high
// byte first when sent) for the characters an ESC/P printer in kanji mode
// cannot take as they stand in a Shift JIS line.
namespace kiro {

// Single-byte codes 20h..7Fh, by code - 20h: each one's full-width form.
// The space and 7Fh give the full-width space.
extern const std::array<std::uint16_t, 0x60> ankToJis;

// Half-width katakana and punctuation A1h..DFh, by code - A1h: each one's
// full-width counterpart (DEh, the voicing mark, prints as ″).
extern const std::array<std::uint16_t, 0x3F> kanaToJis;

// NEC's box-drawing codes 2C24h..2C6Fh, by code - 2C24h: the JIS row-8
// box-drawing character of the same shape.
extern const std::array<std::uint16_t, 0x4C> boxToJis;

inline constexpr std::uint16_t boxFirst = 0x2C24;
inline constexpr std::uint16_t boxLast = 0x2C6F;

}  // namespace kiro

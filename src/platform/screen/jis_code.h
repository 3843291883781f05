#pragma once

#include <cstdint>

// The standard Shift JIS <-> JIS X 0208 rule, and the PC-98 VRAM words made
// from a JIS code.
namespace kiro {

struct JisCode {
  std::uint8_t j1 = 0;
  std::uint8_t j2 = 0;
};

// True for a Shift JIS trail byte (40h..7Eh, 80h..FCh).
constexpr bool isTrailByte(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// lead, trail -> JIS. Leads F0h..FCh (user-defined) give j1 beyond 7Eh.
constexpr JisCode sjisToJis(std::uint8_t s1, std::uint8_t s2) {
  if (s1 >= 0xE0) s1 = static_cast<std::uint8_t>(s1 - 0x40);
  auto j1 = static_cast<std::uint8_t>((s1 - 0x81) * 2 + 0x21);
  std::uint8_t j2;
  if (s2 >= 0x9F) {
    ++j1;
    j2 = static_cast<std::uint8_t>(s2 - 0x7E);
  } else {
    j2 = static_cast<std::uint8_t>(s2 - 0x1F - (s2 >= 0x80 ? 1 : 0));
  }
  return {j1, j2};
}

// JIS -> lead << 8 | trail.
constexpr std::uint16_t jisToSjis(std::uint8_t j1, std::uint8_t j2) {
  unsigned s1 = ((j1 - 0x21u) >> 1) + 0x81u;
  if (s1 > 0x9F) s1 += 0x40;
  unsigned s2;
  if (j1 & 1) {
    s2 = j2 + 0x1Fu;
    if (s2 >= 0x7F) ++s2;
  } else {
    s2 = j2 + 0x7Eu;
  }
  return static_cast<std::uint16_t>((s1 & 0xFF) << 8 | (s2 & 0xFF));
}

static_assert(sjisToJis(0x88, 0x9F).j1 == 0x30 && sjisToJis(0x88, 0x9F).j2 == 0x21);  // 亜
static_assert(jisToSjis(0x30, 0x21) == 0x889F);
static_assert(jisToSjis(0x21, 0x21) == 0x8140);
static_assert(jisToSjis(0x7E, 0x7E) == 0xEFFC);

// JIS rows 9 to 11 are one-cell characters on the PC-98.
constexpr bool isOneCellJis(std::uint8_t j1) { return j1 >= 0x29 && j1 <= 0x2B; }

// The VRAM word of the left cell; the right cell's is this | 0080h.
constexpr std::uint16_t leftCellWord(JisCode c) {
  return static_cast<std::uint16_t>(c.j2 << 8 | static_cast<std::uint8_t>(c.j1 - 0x20));
}

// A word of a double-width character (high byte not 0).
constexpr bool isJisWord(std::uint16_t w) { return (w >> 8) != 0; }
constexpr bool isRightHalf(std::uint16_t w) { return isJisWord(w) && (w & 0x80) != 0; }
constexpr JisCode jisOfWord(std::uint16_t w) {
  return {static_cast<std::uint8_t>((w & 0x7F) + 0x20), static_cast<std::uint8_t>(w >> 8)};
}
// The left half of a two-cell character (not a one-cell row 9..11 word).
constexpr bool isLeftHalf(std::uint16_t w) {
  return isJisWord(w) && (w & 0x80) == 0 && !isOneCellJis(jisOfWord(w).j1);
}

}  // namespace kiro

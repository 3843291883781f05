#include "msgops/shell_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/sjis_text.h"
#include "platform/screen/cell_view.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/text_screen.h"
#include "support/sjis_convert.h"

namespace kiro {
namespace {

std::string screenUtf8(std::string_view sjis, ControlBytes controls = ControlBytes::Kept) {
  std::string out;
  appendScreenUtf8(out, sjis, controls);
  return out;
}

// Every character the log can hold comes out as the screen shows it: each
// single byte and each lead and trail pair is written to a screen row, and
// the glyph the cell view gives for it is the character the shell writes.
TEST(ShellText, EveryCharacterAsTheScreenShowsIt) {
  TextScreen screen;
  GraphicsPlane plane;
  RowView view;
  int differ = 0;
  auto check = [&](const std::string& sjis) {
    screen.clearScreen();
    screen.putText(0, 0, AttrWhite, sjis);
    viewRow(screen, plane, 0, view);
    // Exactly the one glyph: nothing dropped, nothing added.
    std::string want;
    appendUtf8(want, view[0].glyph);
    const std::string got = screenUtf8(sjis);
    if (got != want && ++differ <= 10) {
      ADD_FAILURE() << std::hex << "code " << static_cast<unsigned>(static_cast<unsigned char>(sjis[0])) << ' '
                    << (sjis.size() > 1 ? static_cast<unsigned>(static_cast<unsigned char>(sjis[1])) : 0u)
                    << ": the screen shows U+" << static_cast<unsigned>(view[0].glyph) << ", the shell writes \""
                    << got << '"';
    }
  };
  for (int b = 0x80; b <= 0xFF; ++b) check(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!isLeadByte(static_cast<std::uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      check(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  EXPECT_EQ(differ, 0);
}

TEST(ShellText, CharactersOfTheLog) {
  struct Case {
    const char* name;
    std::string sjis;
    std::string utf8;
  } cases[] = {
      {"ASCII and kanji", "A" + test::sjis("漢字") + "z", "A漢字z"},
      {"half-width katakana", "\xB6\xDE\xB2\xC4\xDE", "ｶﾞｲﾄﾞ"},
      {"NEC row 13", "\x87\x40\x87\x90", "①≒"},
      {"NEC box pieces of row 12", "\x86\xA2\x86\xA3", "─━"},
      // The PC-98's two-byte half-width forms, which CP932 leaves undefined.
      {"two-byte half-width ASCII", "\x85\x60\x85\x81", "Aa"},
      {"two-byte half-width katakana", "\x85\xAF", "ｱ"},
      {"user-defined character", "\xF0\x40", "〓"},
      {"lone lead byte at the end", "a\x88", "a█"},
      {"lead byte before a byte that is no trail", "\x81\x0D" "b", "▁\rb"},
      {"undefined single bytes", "\xA0\xFD", "  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screenUtf8(c.sjis), c.utf8);
  }
}

// Into a pipe the control bytes stay; onto a terminal they are '?'.
TEST(ShellText, ControlBytesKeptOrShown) {
  const std::string text = "a\tb\x1b[2J\x07\x7f" + test::sjis("あ");
  EXPECT_EQ(screenUtf8(text, ControlBytes::Kept), "a\tb\x1b[2J\x07\x7f" "あ");
  EXPECT_EQ(screenUtf8(text, ControlBytes::Shown), "a?b?[2J??あ");
}

}  // namespace
}  // namespace kiro

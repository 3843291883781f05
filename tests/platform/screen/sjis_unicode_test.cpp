#include "platform/screen/sjis_unicode.h"

#include <gtest/gtest.h>

namespace kiro {
namespace {

TEST(SjisUnicode, ConvertsBothWaysIncludingTheNecRows) {
  struct Case {
    const char* name;
    std::string sjis;
    std::string utf8;
  } cases[] = {
      {"ascii", "Hello, 123", "Hello, 123"},
      {"kanji and kana", "\x93\xfa\x96\x7b\x8c\xea\x82\xa0\x83\x41", "日本語あア"},
      {"half-width katakana", "\xb1\xb2\xdf", "ｱｲﾟ"},
      {"NEC row 13", "\x87\x40\x87\x54\x87\x8a", "①Ⅰ㈱"},
      {"IBM extension", "\xfa\x40\xfa\x5c", "ⅰ纊"},
      {"wave dash and minus", "\x81\x60\x81\x7c", "～－"},
      {"frames of row 8", "\x84\x9f\x84\xaa", "─━"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sjisToUtf8(c.sjis), c.utf8);
    auto back = utf8ToSjis(c.utf8);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.sjis);
  }
}

TEST(SjisUnicode, HostTextForTheScreen) {
  struct Case {
    const char* name;
    std::string host;
    std::string shown;
  } cases[] = {
      {"UTF-8 converted, ESC and DEL as '?'", "\x1b[7m日本\x7f.log", "?[7m\x93\xfa\x96\x7b?.log"},
      {"not UTF-8: the bytes kept, controls still '?'", "\x93\xfa\x07.log", "\x93\xfa?.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hostTextForScreen(c.host), c.shown);
  }
}

TEST(SjisUnicode, BytesWithoutACharacterAndCharactersWithoutShiftJis) {
  // 80h, A0h and FDh have no character; a lead byte at the end stands alone.
  EXPECT_EQ(sjisToUtf8("a\x80" "b\xa0\xfd\x88"), "a?b???");
  EXPECT_EQ(sjisToUtf8(std::string("\x1b[2J\x07", 5)), "\x1b[2J\x07");  // callers filter controls
  EXPECT_FALSE(utf8ToSjis("ok \xF0\x9F\x98\x80").has_value());  // an emoji
  EXPECT_FALSE(utf8ToSjis("\xE6\x97").has_value());             // cut short
  EXPECT_FALSE(utf8ToSjis("\xC0\xAF").has_value());             // overlong
  // The NEC-selected copy of an IBM character reads the same; typing it
  // gives the IBM code.
  EXPECT_EQ(sjisToUtf8("\xed\x40"), "纊");
  EXPECT_EQ(unicodeToSjis(U'亜'), 0x889F);
  EXPECT_EQ(unicodeToSjis(U'ｱ'), 0xB1);
  EXPECT_EQ(unicodeToSjis(U'한'), 0);
  EXPECT_EQ(sjisToUnicode(0x889F), U'亜');
  EXPECT_EQ(sjisToUnicode(0x86A2), 0u);  // NEC box drawing: the screen's own table
}

}  // namespace
}  // namespace kiro

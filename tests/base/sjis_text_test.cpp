/*
 * Checks decimal parsing and formatting, then copying, searching and case changes on Shift JIS
 * text, where a trail byte can equal an ASCII letter and must not be taken for one.
 */
#include "base/sjis_text.h"

#include <gtest/gtest.h>

namespace kiro {
namespace {

TEST(ParseDecimal, FollowsTheStatedRules) {
  struct Case {
    const char* name;
    std::string_view input;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {"plain", "123", true, 123},
      {"leading blanks and plus", " \t+42", true, 42},
      {"negative", "-17", true, -17},
      {"ends at space", "9 x", true, 9},
      {"ends at tab", "8\tz", true, 8},
      {"ends at NUL", std::string_view("77\0q", 4), true, 77},
      {"no digit", "  ", false, 0},
      {"sign only", "-", false, 0},
      {"other byte", "12a", false, 0},
      {"largest", "2147483647", true, 2147483647},
      {"smallest", "-2147483648", true, -2147483647 - 1},
      {"too large", "2147483648", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parseDecimal(c.input);
    // Leaves the test on a mismatch, so *r below is never read from an empty result.
    ASSERT_EQ(r.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*r, c.value);
    }
  }
}

TEST(FormatDecimal, UnsignedWithoutLeadingZeros) {
  EXPECT_EQ(formatDecimal(0), "0");
  EXPECT_EQ(formatDecimal(4294967295u), "4294967295");
  EXPECT_EQ(formatDecimal(1050), "1050");
}

TEST(SjisText, CopyNeverSplitsADoubleByteCharacter) {
  char buf[4];
  // "ア" is 0x83 0x41: with room for three bytes only "a" and the first
  // character fit, not half of the second.
  EXPECT_EQ(copyText(buf, sizeof buf, "a\x83\x41\x83\x42"), 3u);
  EXPECT_STREQ(buf, "a\x83\x41");
  // "ab" leaves one byte before the NUL, too few for the two-byte character, which is dropped
  // whole.
  EXPECT_EQ(copyText(buf, sizeof buf, "ab\x83\x41"), 2u);
  EXPECT_STREQ(buf, "ab");
  char app[6] = "x";
  // The result counts the bytes added, not the total: "x", four bytes and the NUL fill all six.
  EXPECT_EQ(appendText(app, sizeof app, "\x83\x41\x83\x42"), 4u);
  EXPECT_STREQ(app, "x\x83\x41\x83\x42");
}

TEST(SjisText, CharacterAwareSearchAndCase) {
  // 0x83 0x61 holds the trail byte 'a'.
  const char* s = "\x83\x61xa";
  // The byte search stops at the trail byte, offset 1; the character search steps over it to
  // offset 3.
  EXPECT_EQ(findByte(s, 'a'), s + 1);
  EXPECT_EQ(findChar(s, 'a'), s + 3);
  EXPECT_EQ(findChar(s, 0x8361), s);
  EXPECT_EQ(countChars(s), 3u);
  char up[] = "\x83\x61z";
  // The z must change while the trail byte 0x61 stays; raising it to 0x41 would make another
  // character.
  toUpperAscii(up);
  EXPECT_STREQ(up, "\x83\x61Z");
  char low[] = "\x83\x41Q";
  toLowerAscii(low);
  EXPECT_STREQ(low, "\x83\x41q");
}

}  // namespace
}  // namespace kiro

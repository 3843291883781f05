#include "search/search_fold.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/sjis_unicode.h"
#include "support/sjis_convert.h"

namespace kiro {
namespace {

using test::sjis;

std::string hex(std::string_view s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

std::string fold(std::string_view s) { return foldForSearch(s); }

std::string pair(unsigned code) { return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}; }

TEST(FoldForSearch, Cases) {
  struct Case {
    const char* name;
    std::string in;    // Shift JIS
    std::string want;  // Shift JIS
  };
  const Case cases[] = {
      {"full-width letters, digits and minus", sjis("ＰＣ－ＶＡＮ９８"), "PC-VAN98"},
      {"ASCII and full-width lower case", sjis("pc-van ｐｃ"), "PC-VANPC"},
      {"spaces, TABs, line ends and the full-width space", sjis("PC VAN\tx　y\r\n"), "PCVANXY"},
      {"full-width tilde, yen and quotes", sjis("～￥”’‘"), "~\\\"'`"},
      {"hiragana with voiced marks", sjis("がいど"), sjis("ｶﾞｲﾄﾞ")},
      {"katakana with voiced marks", sjis("ガイド"), sjis("ｶﾞｲﾄﾞ")},
      {"half-width katakana stays", sjis("ｶﾞｲﾄﾞ"), sjis("ｶﾞｲﾄﾞ")},
      {"semi-voiced and ヴ", sjis("ぱピヴ"), sjis("ﾊﾟﾋﾟｳﾞ")},
      {"punctuation, long vowel and marks", sjis("。「」、・ー゛゜"), sjis("｡｢｣､･ｰﾞﾟ")},
      {"small kana", sjis("ぁっゃゎヮヵヶ"), sjis("ｧｯｬﾜﾜｶｹ")},
      // Entries 158 and 159 of table A: ゐ and ゑ, not a second ヰヱ.
      {"ゐゑ fold as ヰヱ do", sjis("ゐゑヰヱ"), sjis("ｲｴｲｴ")},
      {"kanji unchanged, trail byte 'a' not upper-cased", sjis("陰") + pair(0x8A61) + "a",
       sjis("陰") + pair(0x8A61) + "A"},
      {"a lone lead byte at the end is dropped", "A\x89", "A"},
      {"PC-98 two-byte ASCII forms", pair(0x8540) + pair(0x8581) + pair(0x859E), "!A~"},
      // Table C from 85CEh to 85DDh: each code folds to its own katakana, not
      // to the one after it, as a table with 85CDh twice would give.
      {"PC-98 two-byte katakana, corrected run", pair(0x85CD) + pair(0x85CE) + pair(0x85DD), "\xCF\xD0\xDF"},
      {"PC-98 codes past 85DDh as listed", pair(0x85DE) + pair(0x85F3) + pair(0x85FB), "\xB4\xCB\xDE\xCA\xDF"},
      {"lead bytes 86h and 87h only in table C", pair(0x8740) + pair(0x8641), pair(0x8740) + pair(0x8641)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hex(fold(c.in)), hex(c.want));
    EXPECT_LE(fold(c.in).size(), c.in.size());
  }
}

// Every full-width form of an ASCII character folds as the character does
// (the table's ” ’ ￥ ‘ stand for " ' \ `).
TEST(FoldForSearch, EveryFullWidthAsciiForm) {
  for (char32_t c = 0x21; c <= 0x7E; ++c) {
    char32_t wide = c == '"' ? U'”' : c == '\'' ? U'’' : c == '\\' ? U'￥' : c == '`' ? U'‘' : 0xFF01 + (c - 0x21);
    std::string w;
    appendUtf8(w, wide);
    SCOPED_TRACE(w);
    EXPECT_EQ(hex(fold(sjis(w))), hex(fold(std::string(1, static_cast<char>(c)))));
  }
}

// Every hiragana folds to the half-width form its katakana folds to, and
// neither stays as it was.
TEST(FoldForSearch, EveryHiraganaAsItsKatakana) {
  for (char32_t h = U'ぁ'; h <= U'ん'; ++h) {
    std::string hira, kata;
    appendUtf8(hira, h);
    appendUtf8(kata, h + 0x60);
    SCOPED_TRACE(hira);
    EXPECT_EQ(hex(fold(sjis(hira))), hex(fold(sjis(kata))));
    EXPECT_NE(hex(fold(sjis(hira))), hex(sjis(hira)));
  }
}

// The PC-98's two-byte half-width row: 8540h-857Eh and 8580h-859Eh are
// ASCII 21h-7Eh, 859Fh-85DDh the half-width katakana A1h-DFh in order.
TEST(FoldForSearch, PcNineEightHalfWidthRowInOrder) {
  for (unsigned k = 0; k < 94; ++k) {
    unsigned code = k < 63 ? 0x8540 + k : 0x8580 + (k - 63);
    std::string ascii(1, static_cast<char>(0x21 + k));
    SCOPED_TRACE(code);
    EXPECT_EQ(hex(fold(pair(code))), hex(fold(ascii)));
  }
  for (unsigned k = 0; k < 63; ++k) {
    SCOPED_TRACE(0x859F + k);
    EXPECT_EQ(hex(fold(pair(0x859F + k))), hex(std::string(1, static_cast<char>(0xA1 + k))));
  }
}

TEST(FoldForSearch, WritesTheNulAndNeverMore) {
  std::string in = sjis("がＡ b");
  std::string out(in.size() + 1, '\x55');
  std::size_t n = foldForSearch(in, out.data());
  EXPECT_EQ(hex(out.substr(0, n)), hex(sjis("ｶﾞA") + "B"));
  EXPECT_EQ(out[n], '\0');
}

// What a user types reaches the key as the wave dash and minus the log
// holds, and so folds to ~ and -.
TEST(FoldForSearch, TypedWaveDashAndMinus) {
  Result<std::string> typed = utf8ToSjis("\u301C\u2212");
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(hex(*typed), hex("\x81\x60\x81\x7C"));
  EXPECT_EQ(fold(*typed), "~-");
}

TEST(FindFolded, OnlyAtCharacterBoundaries) {
  struct Case {
    const char* name;
    std::string text;  // Shift JIS, folded below
    std::string key;
    std::size_t want;
  };
  constexpr std::size_t none = std::string_view::npos;
  const Case cases[] = {
      {"the A in 陰 (89h 41h) is a trail byte", sjis("陰"), "a", none},
      {"after a false start, the real one", sjis("陰") + "xa", "a", 3},
      {"straddling two kanji", sjis("亜亜"), pair(0x9F88), none},
      {"a run of lead-range bytes", sjis("亜亜") + pair(0x9F88), pair(0x9F88), 4},
      {"at the very end", "xxab", "ab", 2},
      {"inside an earlier partial match", "aab", "ab", 1},
      {"across what were spaces", sjis("PC　VAN"), "pcvan", 0},
      {"empty key", "abc", "", none},
      {"key longer than text", "ab", "abc", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findFolded(fold(c.text), fold(c.key)), c.want);
  }
}

}  // namespace
}  // namespace kiro

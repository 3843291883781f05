#include "search/fold_tables.h"

#include <array>
#include <cstddef>

namespace kiro {
namespace {

// The fold's target characters: entries 0-94 are ASCII 0x20-0x7E (entry 0,
// the space, is dropped), 95-157 the half-width forms 0xA1-0xDF, 158-162
// single half-width kana, 163-188 half-width kana with their voiced or
// semi-voiced mark (two bytes each).
constexpr std::size_t targetCount = 189;

struct Target {
  std::uint8_t bytes[2];
  std::uint8_t length;
};

constexpr std::array<std::uint8_t, 5> singleKana = {0xB2, 0xB4, 0xDC, 0xB6, 0xB9};  // ｲｴﾜｶｹ
// The base kana of entries 163-188: ｳ ｶｷｸｹｺ ｻｼｽｾｿ ﾀﾁﾂﾃﾄ ﾊﾋﾌﾍﾎ with ﾞ, then ﾊﾋﾌﾍﾎ with ﾟ.
constexpr std::array<std::uint8_t, 26> markedKana = {0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD,
                                                     0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xCA, 0xCB,
                                                     0xCC, 0xCD, 0xCE, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE};

constexpr Target target(std::size_t i) {
  if (i == 0) return Target{{0, 0}, 0};
  if (i < 95) {
    auto b = static_cast<std::uint8_t>(0x20 + i);
    // The second pass of the fold upper-cases every ASCII letter that is
    // not the trail byte of a pair; a target is never a trail byte.
    if (b >= 'a' && b <= 'z') b = static_cast<std::uint8_t>(b - 'a' + 'A');
    return Target{{b, 0}, 1};
  }
  if (i < 158) return Target{{static_cast<std::uint8_t>(0xA1 + (i - 95)), 0}, 1};
  if (i < 163) return Target{{singleKana[i - 158], 0}, 1};
  std::uint8_t mark = i < 184 ? 0xDE : 0xDF;
  return Target{{markedKana[i - 163], mark}, 2};
}

// Table A, entry i folding to target i: the full-width ASCII forms, the
// punctuation, the hiragana and the voiced hiragana. Entries 158 and 159
// are ゐ and ゑ; a table with the katakana ヰヱ there (which table B has
// already) left the two hiragana unfolded.
// clang-format off
constexpr std::array<std::uint16_t, targetCount> tableA = {
    // 　！”＃＄％＆’（）＊＋，－．／
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166, 0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C,
    0x8144, 0x815E,
    // ０-９ ：；＜＝＞？＠
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181,
    0x8184, 0x8148, 0x8197,
    // Ａ-Ｚ ［￥］＾＿‘
    0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D,
    0x826E, 0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276, 0x8277, 0x8278, 0x8279, 0x816D, 0x818F,
    0x816E, 0x814F, 0x8151, 0x8165,
    // ａ-ｚ ｛｜｝～
    0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287, 0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E,
    0x828F, 0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162,
    0x8170, 0x8160,
    // 。「」、・を ぁぃぅぇぉ ゃゅょ っ ー
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x82F0, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82E1, 0x82E3, 0x82E5,
    0x82C1, 0x815B,
    // あいうえお かきくけこ さしすせそ たちつてと なにぬねの
    0x82A0, 0x82A2, 0x82A4, 0x82A6, 0x82A8, 0x82A9, 0x82AB, 0x82AD, 0x82AF, 0x82B1, 0x82B3, 0x82B5, 0x82B7, 0x82B9,
    0x82BB, 0x82BD, 0x82BF, 0x82C2, 0x82C4, 0x82C6, 0x82C8, 0x82C9, 0x82CA, 0x82CB, 0x82CC,
    // はひふへほ まみむめも やゆよ らりるれろ わ ん ゛゜
    0x82CD, 0x82D0, 0x82D3, 0x82D6, 0x82D9, 0x82DC, 0x82DD, 0x82DE, 0x82DF, 0x82E0, 0x82E2, 0x82E4, 0x82E6, 0x82E7,
    0x82E8, 0x82E9, 0x82EA, 0x82EB, 0x82ED, 0x82F1, 0x814A, 0x814B,
    // ゐゑ ゎ ヵヶ ヴ
    0x82EE, 0x82EF, 0x82EC, 0x8395, 0x8396, 0x8394,
    // がぎぐげご ざじずぜぞ だぢづでど ばびぶべぼ ぱぴぷぺぽ
    0x82AA, 0x82AC, 0x82AE, 0x82B0, 0x82B2, 0x82B4, 0x82B6, 0x82B8, 0x82BA, 0x82BC, 0x82BE, 0x82C0, 0x82C3, 0x82C5,
    0x82C7, 0x82CE, 0x82D1, 0x82D4, 0x82D7, 0x82DA, 0x82CF, 0x82D2, 0x82D5, 0x82D8, 0x82DB,
};
// clang-format on

// Table B, entry i folding to target 100 + i: the full-width katakana.
constexpr std::size_t tableBOffset = 100;
// clang-format off
constexpr std::array<std::uint16_t, 89> tableB = {
    // ヲ ァィゥェォ ャュョ ッ ー
    0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B,
    // アイウエオ カキクケコ サシスセソ タチツテト ナニヌネノ
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A,
    0x835C, 0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, 0x836D,
    // ハヒフヘホ マミムメモ ヤユヨ ラリルレロ ワ ン ゛゜
    0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389,
    0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,
    // ヰヱ ヮ ヵヶ ヴ
    0x8390, 0x8391, 0x838E, 0x8395, 0x8396, 0x8394,
    // ガギグゲゴ ザジズゼゾ ダヂヅデド バビブベボ パピプペポ
    0x834B, 0x834D, 0x834F, 0x8351, 0x8353, 0x8355, 0x8357, 0x8359, 0x835B, 0x835D, 0x835F, 0x8361, 0x8364, 0x8366,
    0x8368, 0x836F, 0x8372, 0x8375, 0x8378, 0x837B, 0x8370, 0x8373, 0x8376, 0x8379, 0x837C,
};
// clang-format on

// Table C, entry i folding to target i: the PC-98's two-byte half-width
// forms, looked up alone for lead bytes 85h to 87h. 8540h-859Eh are the
// ASCII forms and 859Fh-85DDh the half-width katakana in order, so that
// 859Fh + k folds to target 95 + k. (A list with 85CDh twice folded each
// code from 85CEh to 85DDh to the character after its own.) Target 158 has
// no code here; the codes past 85DDh keep their places in that list.
constexpr std::uint16_t noCode = 0;
constexpr std::array<std::uint16_t, targetCount> tableC = [] {
  std::array<std::uint16_t, targetCount> c{};
  c[0] = 0x8140;
  for (std::size_t i = 1; i < 64; ++i) c[i] = static_cast<std::uint16_t>(0x8540 + (i - 1));
  for (std::size_t i = 64; i < 158; ++i) c[i] = static_cast<std::uint16_t>(0x8580 + (i - 64));
  c[158] = noCode;
  for (std::size_t i = 159; i < 181; ++i) c[i] = static_cast<std::uint16_t>(0x85DE + (i - 159));
  constexpr std::uint16_t last[] = {0x85F5, 0x85F7, 0x85F9, 0x85FB, 0x85F4, 0x85F6, 0x85F8, 0x85FA};
  for (std::size_t i = 181; i < targetCount; ++i) c[i] = last[i - 181];
  return c;
}();

constexpr std::uint32_t packPair(const Target& t) {
  return static_cast<std::uint32_t>(t.bytes[0] | t.bytes[1] << 8 | t.length << 16);
}

constexpr bool usesTableC(std::uint16_t code) {
  std::uint8_t lead = static_cast<std::uint8_t>(code >> 8);
  return lead >= 0x85 && lead <= 0x87;
}

constexpr FoldTables buildTables() {
  FoldTables t{};
  for (unsigned b = 0; b < 256; ++b) {
    std::uint16_t out = static_cast<std::uint16_t>(b | 1u << 8);
    if (b == ' ' || b == '\t' || b == '\r' || b == '\n') out = 0;
    if (b >= 'a' && b <= 'z') out = static_cast<std::uint16_t>((b - 'a' + 'A') | 1u << 8);
    t.single[b] = out;
  }
  for (unsigned code = 0; code < 65536; ++code) t.pair[code] = (code >> 8) | (code & 0xFF) << 8 | 2u << 16;
  // Written from the last entry to the first, so that the first equal
  // entry wins, and table A over table B.
  for (std::size_t i = tableB.size(); i-- > 0;) t.pair[tableB[i]] = packPair(target(tableBOffset + i));
  for (std::size_t i = tableA.size(); i-- > 0;) t.pair[tableA[i]] = packPair(target(i));
  for (std::size_t i = tableC.size(); i-- > 0;)
    if (tableC[i] != noCode && usesTableC(tableC[i])) t.pair[tableC[i]] = packPair(target(i));
  return t;
}

constexpr FoldTables tables = buildTables();

// Every code of tables A and B has a lead byte below 85h, so no pair is
// looked up in the wrong table.
constexpr bool tablesApart() {
  for (std::uint16_t c : tableA)
    if (usesTableC(c)) return false;
  for (std::uint16_t c : tableB)
    if (usesTableC(c)) return false;
  return true;
}
static_assert(tablesApart());

// An entry left out of a list would stand as code 0 and shift the rest.
constexpr bool allCodesGiven() {
  for (std::uint16_t c : tableA)
    if (c == 0) return false;
  for (std::uint16_t c : tableB)
    if (c == 0) return false;
  return true;
}
static_assert(allCodesGiven());

}  // namespace

const FoldTables& foldTables() { return tables; }

}  // namespace kiro

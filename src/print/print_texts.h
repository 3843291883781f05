#pragma once

// Texts of printing, Shift JIS: the notice header of a printed notice and
// the print window's rows, question and notices.
namespace kiro::print_text {

inline constexpr char textNoticeHeader[] = "\x82\xA8\x92m\x82\xE7\x82\xB9";  // お知らせ

// The print window (rows 7 to 15, column 22), its question and notices.
inline constexpr char textPrinterRow[] = "\x8B@    \x8E\xED  PC-PR \x8Cn  ESC/P \x8Cn";  // 機    種  PC-PR 系  ESC/P 系
inline constexpr char textPaperRow[] = "\x97p    \x8E\x86  A4  B5  B4  10\xB2\xDD\xC1  15\xB2\xDD\xC1";  // 用    紙  A4  B5  B4  10ｲﾝﾁ  15ｲﾝﾁ
inline constexpr char textOrientationRow[] = "\x97p\x8E\x86\x95\xFB\x8C\xFC  \x8F" "c\x92u\x82\xAB  \x89\xA1\x92u\x82\xAB";  // 用紙方向  縦置き  横置き
inline constexpr char textCharSizeRow[] = "\x95\xB6\x8E\x9A\xBB\xB2\xBD\xDE  \x92\xCA  \x8F\xED  \x8Fk  \x8F\xAC";  // 文字ｻｲｽﾞ  通  常  縮  小
inline constexpr char textTwoColumnRow[] = "\x92i\x91g\x88\xF3\x8D\xFC  \x82\xB5\x82\xC8\x82\xA2  \x82\xB7  \x82\xE9";  // 段組印刷  しない  す  る
inline constexpr char textLinesPerPageRow[] = "\x82P\x82o\x8Ds\x90\x94      \x8Ds";  // １Ｐ行数      行
inline constexpr char textLeftMarginRow[] = "\x8D\xB6\xCF\xB0\xBC\xDE\xDD       mm   [ MAX = 20 mm ]";  // 左ﾏｰｼﾞﾝ       mm   [ MAX = 20 mm ]
inline constexpr char textStartQuestion[] = "\x88\xF3\x8D\xFC\x82\xF0\x8AJ\x8En\x82\xB5\x82\xDC\x82\xB7( Y or N ) --> [Y]";  // 印刷を開始します( Y or N ) --> [Y]
inline constexpr char textPrinterNotReady[] = "\x83v\x83\x8A\x83\x93\x83^\x82\xCC\x8F\x80\x94\xF5\x82\xAA\x82\xC5\x82\xAB\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1";  // プリンタの準備ができていません
inline constexpr char textPrinting[] = "\x91\xFC\x8D\xA1\x81" "A\x83v\x83\x8A\x83\x93\x83g\x92\x86";  // 只今、プリント中

}  // namespace kiro::print_text

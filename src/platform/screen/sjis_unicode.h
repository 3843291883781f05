#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// Shift JIS (CP932 with the NEC rows) to and from Unicode, for messages on
// standard error and for text typed at the terminal. The PC-98's own
// graphic codes are the screen's business (cell_view), not these.
namespace kiro {

// Shift JIS to UTF-8. A byte or pair with no Unicode form becomes '?';
// control bytes pass through unchanged (callers writing to a terminal
// filter them).
std::string sjisToUtf8(std::string_view sjis);

// UTF-8 to Shift JIS. BadInput when a character has no Shift JIS form or
// the UTF-8 is malformed.
Result<std::string> utf8ToSjis(std::string_view utf8);

// A host name or path as the Shift JIS screen shows it: UTF-8 converted,
// other bytes left as they are (the screen draws them as Shift JIS), and
// control bytes shown as '?'.
std::string hostTextForScreen(std::string_view hostText);

// One Unicode character to Shift JIS: the single byte (< 100h) or the pair
// lead << 8 | trail; 0 when there is none (and for U+0000).
std::uint16_t unicodeToSjis(char32_t c);

// One Shift JIS character (a single byte, or lead << 8 | trail) to Unicode;
// 0 when it has none.
char32_t sjisToUnicode(std::uint16_t code);

// Appends c to out as UTF-8.
void appendUtf8(std::string& out, char32_t c);

}  // namespace kiro

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// Text helpers for NUL-terminated Shift JIS strings. A lead byte is 0x81 to
// 0x9F or 0xE0 to 0xFC and takes the next byte with it; every other byte is
// a character of its own (ASCII, half-width katakana, control bytes).
namespace kiro {

constexpr bool isLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool isLeadByte(char c) { return isLeadByte(static_cast<std::uint8_t>(c)); }

// True for the ASCII digits '0' to '9'.
constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// True when `text` starts with the bytes of `prefix` (a plain byte compare:
// the log's fixed patterns begin at a character boundary).
constexpr bool beginsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Byte length, as strlen.
std::size_t textLength(const char* s);

// Copies src into dst of `capacity` bytes (NUL included), never splitting a
// double-byte character; returns the bytes copied, without the NUL. A
// capacity of 0 writes nothing.
std::size_t copyText(char* dst, std::size_t capacity, std::string_view src);

// Appends src to the NUL-terminated text in dst, on the same terms.
std::size_t appendText(char* dst, std::size_t capacity, std::string_view src);

// The first byte equal to `b` (a plain byte search, trail bytes included),
// or nullptr.
const char* findByte(const char* s, char b);

// The first character equal to `ch` (a single byte, or lead << 8 | trail),
// stepping over double-byte characters so that a trail byte never matches;
// nullptr when absent.
const char* findChar(const char* s, std::uint16_t ch);

// Characters in s: a double-byte character counts once. A lead byte that is
// the last byte counts as one character.
std::size_t countChars(std::string_view s);

// Upper- or lower-cases the ASCII letters of s in place; bytes of double-byte
// characters are left alone.
void toUpperAscii(char* s);
void toLowerAscii(char* s);
void toUpperAscii(std::string& s);

// A C0 control byte or DEL: the bytes that can act on a terminal or end a
// name where a byte of text should stand.
constexpr bool isControlByte(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Every C0 control byte and DEL of s becomes '?', so that a name or a line
// from outside can never act on the terminal. No character of two bytes is
// touched: a trail byte is never below 40h nor 7Fh.
void maskControlBytes(std::string& s);

// The longest prefix of s, at most `limit` bytes, that does not end on the
// lead byte of a character cut in two.
std::size_t fitText(std::string_view s, std::size_t limit);

// Decimal parsing: skips leading spaces, TABs and '+', takes '-' as negative,
// needs at least one digit and ends at NUL, space or TAB. Any other byte, no
// digit, or a value outside 32 bits is BadInput.
Result<std::int32_t> parseDecimal(std::string_view s);

// Unsigned 32-bit decimal without leading zeros.
std::string formatDecimal(std::uint32_t v);
// The same into buf (at least 11 bytes); returns the digit count.
std::size_t formatDecimal(std::uint32_t v, char* buf);

}  // namespace kiro

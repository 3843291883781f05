/*
 * Reads tokens out of a record's fixed-size fields without copying, so a returned view holds only
 * while that record stays unchanged.
 */
#include "search/record_fields.h"

#include <cstring>

#include "base/sjis_text.h"

namespace kiro {

namespace {

constexpr std::size_t boardNameMax = 10;
constexpr std::size_t numberColumn = 10;

std::string_view titleText(const TitleRecord& r) { return {r.titleLine, ::strnlen(r.titleLine, titleLineSize)}; }

}  // namespace

std::string_view boardName(const TitleRecord& r) {
  std::string_view t = titleText(r);
  std::size_t n = 0;
  while (n < t.size() && n < boardNameMax && !isWhiteByte(t[n])) ++n;
  return t.substr(0, n);
}

bool onBoard(const TitleRecord& r, std::string_view board) {
  std::string_view t = titleText(r);
  // The strict size test keeps t[board.size()] in range: a title of just "ABC" is not on board
  // "ABC".
  return t.size() > board.size() && beginsWith(t, board) && isWhiteByte(t[board.size()]);
}

std::optional<std::uint16_t> messageNumber(const TitleRecord& r) {
  std::string_view t = titleText(r);
  // A title of 10 bytes or less skips both loops and gives none through digits == 0.
  std::size_t i = numberColumn;
  while (i < t.size() && isWhiteByte(t[i])) ++i;
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (; i < t.size() && !isWhiteByte(t[i]); ++i, ++digits) {
    if (!isAsciiDigit(t[i])) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(t[i] - '0');
    // Tested after each digit, so value peaks at 655359 and a long run cannot wrap it.
    if (value > 0xFFFF) return std::nullopt;
  }
  if (digits == 0 || value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::string_view fieldToken(const char* field, std::size_t size) {
  std::size_t n = 0;
  while (n < size && field[n] != '\0' && !isWhiteByte(field[n])) ++n;
  return {field, n};
}

}  // namespace kiro

#include "ui/text_fit.h"

#include "base/sjis_text.h"

namespace kiro {

namespace {

// Bytes of the character at s[i]: a lead byte takes the next byte with it.
std::size_t charBytes(std::string_view s, std::size_t i) { return isLeadByte(s[i]) && i + 1 < s.size() ? 2 : 1; }

int cellsAt(std::string_view s, std::size_t i) {
  if (charBytes(s, i) == 1) return 1;
  const unsigned char pair[2] = {static_cast<unsigned char>(s[i]), static_cast<unsigned char>(s[i + 1])};
  return cellsOfChar(pair);
}

}  // namespace

int cellsOfChar(const unsigned char* s) {
  if (!isLeadByte(s[0]) || s[1] == 0) return 1;
  // Shift JIS lead 85h holds JIS rows 9 and 10, lead 86h row 11 below trail 9Fh.
  if (s[0] == 0x85 || (s[0] == 0x86 && s[1] < 0x9F)) return 1;
  return 2;
}

int cellsOfChar(const char* s) { return cellsOfChar(reinterpret_cast<const unsigned char*>(s)); }

int textCells(std::string_view s) {
  int cells = 0;
  for (std::size_t i = 0; i < s.size(); i += charBytes(s, i)) cells += cellsAt(s, i);
  return cells;
}

std::size_t headWithin(std::string_view s, int cells) {
  std::size_t i = 0;
  for (int used = 0; i < s.size(); i += charBytes(s, i)) {
    used += cellsAt(s, i);
    if (used > cells) break;
  }
  return i;
}

std::size_t tailWithin(std::string_view s, int cells) {
  // Character starts can only be found from the front.
  int left = textCells(s);
  std::size_t i = 0;
  while (i < s.size() && left > cells) {
    left -= cellsAt(s, i);
    i += charBytes(s, i);
  }
  return i;
}

std::string shortenToCells(std::string_view s, int cells) {
  if (textCells(s) <= cells) return std::string(s);
  if (cells <= 0) return std::string();
  const int room = cells - 1;
  const int headCells = room / 3;
  std::string out(s.substr(0, headWithin(s, headCells)));
  out += cutMarker;
  // The tail takes what the head left, a cell of it too when a double-width
  // character kept the head a cell short.
  out += s.substr(tailWithin(s, cells - textCells(out)));
  return out;
}

}  // namespace kiro

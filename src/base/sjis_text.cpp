/*
 * Measures, cuts, copies, searches and converts Shift JIS byte strings. Where character boundaries
 * matter, the walk starts at the first byte, since a byte's role as lead or trail depends on those
 * before it. fitText decides where a text may be cut; copyText relies on it and appendText ends in
 * copyText, so both cut alike.
 */
#include "base/sjis_text.h"

#include <cstring>

namespace kiro {

std::size_t textLength(const char* s) { return std::strlen(s); }

std::size_t fitText(std::string_view s, std::size_t limit) {
  std::size_t i = 0;
  while (i < s.size()) {
    // A lead byte with nothing after it counts as one byte, so i never passes the end. For three
    // double-byte characters, limit 4 gives 4 and limit 3 gives 2.
    std::size_t step = (isLeadByte(s[i]) && i + 1 < s.size()) ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

std::size_t copyText(char* dst, std::size_t capacity, std::string_view src) {
  if (capacity == 0) return 0;
  std::size_t n = fitText(src, capacity - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
  return n;
}

std::size_t appendText(char* dst, std::size_t capacity, std::string_view src) {
  std::size_t used = ::strnlen(dst, capacity);
  // Without a NUL inside capacity there is no end to append at, so dst stays as it is.
  if (used >= capacity) return 0;
  return copyText(dst + used, capacity - used, src);
}

const char* findByte(const char* s, char b) {
  for (; *s; ++s)
    if (*s == b) return s;
  return nullptr;
}

const char* findChar(const char* s, std::uint16_t ch) {
  while (*s) {
    // Testing s[1] keeps a lone lead byte before the NUL from carrying s past the end.
    if (isLeadByte(*s) && s[1]) {
      std::uint16_t c = static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[0]) << 8 | static_cast<std::uint8_t>(s[1]));
      if (c == ch) return s;
      s += 2;
    } else {
      if (static_cast<std::uint8_t>(*s) == ch) return s;
      ++s;
    }
  }
  return nullptr;
}

std::size_t countChars(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) i += (isLeadByte(s[i]) && i + 1 < s.size()) ? 2 : 1;
  return n;
}

namespace {

template <class Map>
void mapAscii(char* s, std::size_t n, Map map) {
  for (std::size_t i = 0; i < n; ++i) {
    // A trail byte can equal an ASCII letter: in 83h 62h the second is 'b', and mapping it would
    // make another character.
    if (isLeadByte(s[i]) && i + 1 < n) {
      ++i;
      continue;
    }
    s[i] = map(s[i]);
  }
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void toUpperAscii(char* s) { mapAscii(s, std::strlen(s), upper); }
void toLowerAscii(char* s) { mapAscii(s, std::strlen(s), lower); }
void toUpperAscii(std::string& s) { mapAscii(s.data(), s.size(), upper); }

void maskControlBytes(std::string& s) {
  for (char& c : s)
    if (isControlByte(c)) c = '?';
}

Result<std::int32_t> parseDecimal(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '+')) ++i;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  std::int64_t v = 0;
  std::size_t digits = 0;
  for (; i < s.size() && s[i] != '\0' && s[i] != ' ' && s[i] != '\t'; ++i) {
    if (s[i] < '0' || s[i] > '9') return failWith(ErrorCode::BadInput);
    v = v * 10 + (s[i] - '0');
    // Checked at each digit, so v cannot overflow. 2147483648 still passes here because its
    // negative is valid; without the sign it fails after the loop.
    if (v > 2147483648LL) return failWith(ErrorCode::BadInput);
    ++digits;
  }
  if (digits == 0) return failWith(ErrorCode::BadInput);
  if (negative) v = -v;
  if (v > 2147483647LL) return failWith(ErrorCode::BadInput);
  return static_cast<std::int32_t>(v);
}

std::size_t formatDecimal(std::uint32_t v, char* buf) {
  // Ten digits hold the largest value, 4294967295.
  char tmp[10];
  std::size_t n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  for (std::size_t i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
  buf[n] = '\0';
  return n;
}

std::string formatDecimal(std::uint32_t v) {
  char buf[11];
  std::size_t n = formatDecimal(v, buf);
  return std::string(buf, n);
}

}  // namespace kiro

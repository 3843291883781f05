/*
 * Converts text between Shift JIS and Unicode one character at a time, with iconv doing the table
 * lookups and the UTF-8 work done by hand. sjisToUtf8 joins lead and trail bytes, looks up each
 * code with sjisToUnicode and writes it with appendUtf8; utf8ToSjis goes the other way through
 * decodeUtf8 and unicodeToSjis. Both lookups share convert and the two iconv handles, which hold
 * state between calls. A lookup result of 0 means no mapping: sjisToUtf8 then writes '?', while
 * utf8ToSjis gives up on the whole text.
 */
#include "platform/screen/sjis_unicode.h"

#include <iconv.h>

#include "base/sjis_text.h"
#include "platform/screen/jis_code.h"

namespace kiro {
namespace {

// glibc's CP932 knows the NEC rows 13 and the IBM extensions; the handles
// are opened once (the program has one thread).
iconv_t converter(bool toUnicode) {
  static iconv_t fromSjis = iconv_open("UTF-32LE", "CP932");
  static iconv_t toSjis = iconv_open("CP932", "UTF-32LE");
  return toUnicode ? fromSjis : toSjis;
}

// outLen is the room in out on entry and the number of bytes written on success; on failure it is
// left as it was.
bool convert(iconv_t cd, const char* in, std::size_t inLen, char* out, std::size_t& outLen) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Resets the shared handle first, so that a conversion that failed earlier cannot influence this
  // one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);
  char* dst = out;
  std::size_t left = outLen;
  if (iconv(cd, &src, &inLen, &dst, &left) == static_cast<std::size_t>(-1) || inLen != 0) return false;
  outLen -= left;
  return true;
}

// Decodes one UTF-8 character at s[i]; advances i. 0xFFFFFFFF when malformed.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
  if (extra < 0) return 0xFFFFFFFF;
  // The mask keeps the payload bits of the lead byte. For E3 81 82, extra is 2 and the mask 0Fh,
  // so c goes 3, C1h, 3042h.
  char32_t c = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFFFFFF;
    c = c << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  // The smallest value that needs each length. E0 81 81 would give 41h, which is below 800h and so
  // counts as malformed.
  static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFFFFFF;
  return c;
}

}  // namespace

// Does not check c: surrogates and values above 10FFFFh must be kept out by the caller. U+2500
// takes the three-byte branch and gives E2 94 80.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char32_t sjisToUnicode(std::uint16_t code) {
  if (code < 0x80) return code;
  char in[2];
  std::size_t inLen = 0;
  if (code < 0x100) {
    in[inLen++] = static_cast<char>(code);
  } else {
    in[inLen++] = static_cast<char>(code >> 8);
    in[inLen++] = static_cast<char>(code & 0xFF);
  }
  unsigned char out[8];
  std::size_t outLen = sizeof out;
  if (!convert(converter(true), in, inLen, reinterpret_cast<char*>(out), outLen) || outLen != 4) return 0;
  // The top byte is widened to unsigned before the shift, because an int shifted by 24 could run
  // into the sign bit.
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24);
}

std::uint16_t unicodeToSjis(char32_t c) {
  if (c == 0) return 0;
  // ASCII maps to itself without iconv, so it works even when the handle could not be opened.
  if (c < 0x80) return static_cast<std::uint16_t>(c);
  unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                         static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
  unsigned char out[4];
  std::size_t outLen = sizeof out;
  if (!convert(converter(false), reinterpret_cast<const char*>(in), 4, reinterpret_cast<char*>(out), outLen)) return 0;
  if (outLen == 1) return out[0];
  if (outLen == 2) return static_cast<std::uint16_t>(out[0] << 8 | out[1]);
  return 0;
}

std::string sjisToUtf8(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    auto b = static_cast<std::uint8_t>(sjis[i]);
    std::uint16_t code = b;
    // A lead byte without a valid trail is converted alone, and the byte after it is then read as
    // a character of its own.
    if (isLeadByte(b) && i + 1 < sjis.size() && isTrailByte(static_cast<std::uint8_t>(sjis[i + 1]))) {
      code = static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(sjis[++i]));
    }
    char32_t c = sjisToUnicode(code);
    appendUtf8(out, c ? c : U'?');
  }
  return out;
}

Result<std::string> utf8ToSjis(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = decodeUtf8(utf8, i);
    // Handled before the lookup, because unicodeToSjis returns 0 both for U+0000 and for a
    // character it cannot convert.
    if (c == 0) {
      out.push_back('\0');
      continue;
    }
    std::uint16_t code = c == 0xFFFFFFFF ? 0 : unicodeToSjis(c);
    if (code == 0) return failWith(ErrorCode::BadInput);
    if (code >= 0x100) out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
  }
  return out;
}

std::string hostTextForScreen(std::string_view hostText) {
  Result<std::string> sjis = utf8ToSjis(hostText);
  // One failing character sends the whole text down the unconverted path, so the result does not
  // mix converted and raw parts.
  std::string shown = sjis ? std::move(*sjis) : std::string(hostText);
  maskControlBytes(shown);
  return shown;
}

}  // namespace kiro

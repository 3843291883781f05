/*
 * Formats one message as an mbox mail or a JSON line, appended to the caller's string. Text fields
 * and body lines come in as Shift JIS and are turned into UTF-8 first, so all length limits and
 * escapes work on UTF-8 bytes. For a mail, header texts go through headerValue or displayName, and
 * the finished body decides between 8bit and quoted-printable before the headers are written;
 * either way its lines pass through appendMboxLine. For JSON, strings go through appendJsonString,
 * which keeps the object on one line.
 */
#include "cli/export_formats.h"

#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiro {

namespace {

// Headers are folded well below the 78 columns mail wants; an encoded word
// of 45 bytes of text is 72 characters long.
constexpr std::size_t wordTextBytes = 45;
// headerValue writes plain text on one unfolded line, so 900 leaves 98 bytes of the 998 for the
// header's name.
constexpr std::size_t plainHeaderMax = 900;
constexpr std::size_t mailLineMax = 998;
// Counts the '=' of a soft break, so at most 75 characters of content go before it.
constexpr std::size_t quotedLineMax = 76;

// Control bytes are kept by default: a header then encodes them in base64, and JSON escapes them.
std::string utf8Of(std::string_view sjis, ControlBytes controls = ControlBytes::Kept) {
  std::string s;
  appendScreenUtf8(s, sjis, controls);
  return s;
}

// Three bytes make 24 bits and so four digits of 6 bits; the top digit needs no mask because
// nothing lies above bit 23. A rest of one byte gives two digits and "==", a rest of two gives
// three digits and "=". For example "M" (0x4D) gives 19 and 16, written as TQ==.
void appendBase64(std::string& out, std::string_view bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const auto v = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i]) << 16 |
                                              static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                              static_cast<std::uint8_t>(bytes[i + 2]));
    out += digits[v >> 18];
    out += digits[v >> 12 & 63];
    out += digits[v >> 6 & 63];
    out += digits[v & 63];
  }
  if (i < bytes.size()) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
    out += digits[v >> 18];
    out += digits[v >> 12 & 63];
    out += i + 1 < bytes.size() ? digits[v >> 6 & 63] : '=';
    out += '=';
  }
}

// The length of the UTF-8 character that starts with byte b.
std::size_t utf8Length(unsigned char b) { return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

// Bytes from 0x80 up fail whether char is signed (negative, below 0x20) or unsigned (above 0x7E).
// Control characters fail as well, so a line feed in a handle or subject ends up inside an encoded
// word and cannot start a new header line.
bool isPlainHeaderText(std::string_view s) {
  if (s.size() > plainHeaderMax || s.find("=?") != std::string_view::npos) return false;
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// An ID that can stand as the local part of an address.
bool isAddressId(std::string_view id) {
  // 64 is the longest local part that mail allows. Without a usable ID, appendMboxMessage leaves
  // out the From header.
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_'))
      return false;
  return true;
}

// The value is written as it is, so a line feed in it must be followed by a blank, as in
// headerValue's folds.
void appendHeader(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ").append(value) += '\n';
}

// A display name: a quoted string where it is plain ASCII, else encoded.
std::string displayName(std::string_view utf8) {
  // Encoded words may not stand inside quotes, so such a name goes out unquoted.
  if (!isPlainHeaderText(utf8)) return headerValue(utf8);
  std::string q = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q += '"';
}

// A body line as mboxrd stores it: one more '>' before ">*From ".
void appendMboxLine(std::string& out, std::string_view line) {
  // For example "From me" becomes ">From me" and ">From me" becomes ">>From me", while ">>Hello"
  // stays as it is. A reader that takes one '>' off such lines gets the text back exactly.
  std::size_t quotes = 0;
  while (quotes < line.size() && line[quotes] == '>') ++quotes;
  if (line.substr(quotes).starts_with("From ")) out += '>';
  out.append(line) += '\n';
}

bool needsQuotedPrintable(const std::string& body) {
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') return true;
    if (body[i] == '\n') {
      // The length leaves out the line feed: 998 bytes still pass, 999 do not. A last line without
      // a line feed would not be measured, but the caller ends every line with one.
      if (i - lineStart > mailLineMax) return true;
      lineStart = i + 1;
    }
  }
  return false;
}

// The body's lines quoted-printable, each cut into soft-broken lines of at
// most 76 characters, passed through the mboxrd line escape.
void appendQuotedPrintable(std::string& out, const std::string& body) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string line;
  auto finishLine = [&](bool soft) {
    if (soft) line += '=';
    appendMboxLine(out, line);
    line.clear();
  };
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    for (std::size_t i = start; i < end; ++i) {
      const auto c = static_cast<unsigned char>(body[i]);
      // A blank at the end of a line must be encoded, or transport may drop it.
      const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && i + 1 < end);
      const std::size_t width = literal ? 1 : 3;
      // An encoded byte is never split over two lines. At 72 characters three more make 75 and
      // fit; at 73 they would make 76, so the line is closed with '=' first.
      if (line.size() + width > quotedLineMax - 1) finishLine(true);
      if (literal) {
        line += static_cast<char>(c);
      } else {
        line += '=';
        line += hex[c >> 4];
        line += hex[c & 15];
      }
    }
    // Runs for an empty line too, so blank lines of the body are kept.
    finishLine(false);
    start = end + 1;
  }
}

// The bytes a JSON string must escape: the control characters, '"' and
// the backslash; DEL too, so that a line is as safe on a terminal.
struct JsonEscapes {
  bool needed[256] = {};
  constexpr JsonEscapes() {
    for (int c = 0; c < 0x20; ++c) needed[c] = true;
    needed['"'] = needed['\\'] = needed[0x7F] = true;
  }
};
// The SSE2 test in appendJsonString must look for the same bytes as this table: one added only
// here would be skipped unescaped within a block of sixteen.
constexpr JsonEscapes jsonEscapes;

void appendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  // Start of the bytes not yet copied. Text between escapes is appended in one piece: for a"b the
  // quote at 1 copies "a" and sets run to 2, and the append after the loop adds "b".
  std::size_t run = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
#if defined(__SSE2__)
    // Sixteen bytes at a time past the runs that need no escape, the bulk
    // of a message's text.
    while (i + 16 <= utf8.size()) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + i));
      // SSE2 has no unsigned less-than for bytes; min(v, 0x1F) equals v just where v is at most
      // 0x1F. Bytes from 0x80 up, the parts of longer UTF-8 characters, are therefore not taken
      // for control characters.
      const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
      const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                                           _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
      // The block holds a byte to escape somewhere; the code below goes on one byte at a time and
      // the block test is tried again from the next position.
      if (_mm_movemask_epi8(_mm_or_si128(control, special)) != 0) break;
      i += 16;
    }
    // The blocks may have ended exactly at the end of the text, where no byte is left to read.
    if (i >= utf8.size()) break;
#endif
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (!jsonEscapes.needed[c]) continue;
    out.append(utf8.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        // Two hex digits are enough, since every byte in the table is below 0x80; ESC (0x1B) ends
        // in 001b.
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
        break;
    }
  }
  out.append(utf8.data() + run, utf8.size() - run);
  out += '"';
}

void appendJsonText(std::string& out, std::string_view name, std::string_view sjis) {
  // Begins with a comma, so it cannot write the first field of an object. The name is not escaped.
  out += ",\"";
  out.append(name) += "\":";
  if (sjis.empty()) out += "null";
  else appendJsonString(out, utf8Of(sjis));
}

template <class T>
void appendJsonNumber(std::string& out, std::string_view name, const std::optional<T>& v) {
  out += ",\"";
  out.append(name) += "\":";
  // Only a missing number becomes null; a 0 that is present is written as 0.
  out += v ? std::to_string(*v) : "null";
}

}  // namespace

std::string headerValue(std::string_view utf8) {
  if (isPlainHeaderText(utf8)) return std::string(utf8);
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t end = i;
    while (end < utf8.size()) {
      const std::size_t n = utf8Length(static_cast<unsigned char>(utf8[end]));
      // Stops before the character that would pass 45 bytes, so none is split between words: of
      // three-byte characters 15 fill a word and the 16th starts the next.
      if (end + n - i > wordTextBytes) break;
      end += n;
    }
    if (end == i) end = std::min(utf8.size(), i + utf8Length(static_cast<unsigned char>(utf8[i])));
    // Readers drop the white space between two neighbouring encoded words, so the fold adds no
    // blank to the text.
    if (!out.empty()) out += "\n ";
    out += "=?UTF-8?B?";
    // If the text breaks off inside a character, end may lie past its size; substr cuts the
    // length, and the loop then ends.
    appendBase64(out, utf8.substr(i, end - i));
    out += "?=";
    i = end;
  }
  return out;
}

void appendMboxMessage(std::string& out, const MessageFields& f, const CatLines& body, const LogZone& zone,
                       ControlBytes controls) {
  const bool addressed = isAddressId(f.id);
  const std::string address = addressed ? f.id + "@" + std::string(exportMailDomain) : std::string();
  out += "From ";
  out += addressed ? address : std::string("MAILER-DAEMON");
  out += ' ';
  // The From_ line must have a date, so an undated message gets the epoch here, while its Date
  // header is left out.
  out += f.posted ? fromLineDate(*f.posted) : std::string("Thu Jan  1 00:00:00 1970");
  out += '\n';
  if (addressed) {
    appendHeader(out, "From", f.handle.empty() ? address : displayName(utf8Of(f.handle)) + " <" + address + ">");
  }
  appendHeader(out, "Subject", headerValue(utf8Of(f.subject)));
  if (f.posted) appendHeader(out, "Date", mailDate(*f.posted, zone.offsetMinutes(*f.posted)));

  // The body is built before the remaining headers because Content-Transfer-Encoding depends on
  // its longest line and on any CR in it.
  std::string text;
  for (std::uint32_t i = 0; i < body.size(); ++i) {
    appendScreenUtf8(text, body[i], controls);
    text += '\n';
  }
  const bool quoted = needsQuotedPrintable(text);
  appendHeader(out, "MIME-Version", "1.0");
  appendHeader(out, "Content-Type", "text/plain; charset=UTF-8");
  appendHeader(out, "Content-Transfer-Encoding", quoted ? "quoted-printable" : "8bit");
  appendHeader(out, "X-Kiro-Kind", kindName(f.kind));
  if (!f.board.empty()) appendHeader(out, "X-Kiro-Board", headerValue(utf8Of(f.board)));
  if (f.number) appendHeader(out, "X-Kiro-Number", std::to_string(*f.number));
  if (f.commentTo) appendHeader(out, "X-Kiro-Comment-To", std::to_string(*f.commentTo));
  appendHeader(out, "X-Kiro-Log-Offset", std::to_string(f.logOffset));
  appendHeader(out, "X-Kiro-Log-Line", std::to_string(f.lineNumber));
  out += '\n';
  if (quoted) {
    appendQuotedPrintable(out, text);
  } else {
    std::size_t start = 0;
    while (start < text.size()) {
      // Always finds a line feed, since each body line was ended with one above; an empty body
      // does not enter the loop.
      const std::size_t end = text.find('\n', start);
      appendMboxLine(out, std::string_view(text).substr(start, end - start));
      start = end + 1;
    }
  }
  // The empty line that separates this mail from the next From_ line.
  out += '\n';
}

void appendJsonLine(std::string& out, std::uint32_t index, const MessageFields& f, const CatLines& body,
                    const LogZone& zone) {
  out += "{\"index\":";
  out += std::to_string(index);
  out += ",\"kind\":\"";
  // The kind's name goes in without escaping, so it must hold no quote, backslash or control
  // character.
  out.append(kindName(f.kind)) += '"';
  appendJsonText(out, "board", f.board);
  appendJsonNumber(out, "number", f.number);
  appendJsonNumber(out, "commentTo", f.commentTo);
  appendJsonText(out, "id", f.id);
  appendJsonText(out, "handle", f.handle);
  out += ",\"date\":";
  if (f.posted) appendJsonString(out, isoDate(*f.posted, zone.offsetMinutes(*f.posted)));
  else out += "null";
  appendJsonText(out, "subject", f.subject);
  out += ",\"offset\":";
  out += std::to_string(f.logOffset);
  out += ",\"line\":";
  out += std::to_string(f.lineNumber);
  out += ",\"body\":";
  // Unlike the text fields, a body without lines is written as an empty string, not null.
  std::string text;
  for (std::uint32_t i = 0; i < body.size(); ++i) {
    appendScreenUtf8(text, body[i], ControlBytes::Kept);
    text += '\n';
  }
  appendJsonString(out, text);
  // The only raw line feed of the record; those in the body were escaped.
  out += "}\n";
}

}  // namespace kiro

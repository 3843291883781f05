#include "msgops/shell_text.h"

#include <array>
#include <memory>

#include "base/sjis_text.h"
#include "platform/screen/jis_code.h"
#include "platform/screen/pc98_glyphs.h"
#include "platform/screen/sjis_unicode.h"

namespace kiro {

namespace {

// A glyph's UTF-8 bytes (at most three: every glyph of the table is in the
// basic plane) in the low bytes and their count in the high byte.
using PackedUtf8 = std::uint32_t;

PackedUtf8 pack(char32_t c) {
  std::string s;
  appendUtf8(s, c);
  PackedUtf8 p = static_cast<PackedUtf8>(s.size()) << 24;
  for (std::size_t i = 0; i < s.size() && i < 3; ++i) p |= static_cast<PackedUtf8>(static_cast<std::uint8_t>(s[i])) << (8 * i);
  return p;
}

// The screen's glyph of every single byte and every lead and trail pair,
// worked out once from the same functions the screen's cells are drawn
// with: text is written to the screen as a JIS word per character (a lone
// lead byte as the single byte it is), and the cell shows that word's glyph.
struct ScreenGlyphTable {
  std::array<PackedUtf8, 256> single{};
  std::array<PackedUtf8, 0x10000> pair{};

  ScreenGlyphTable() {
    for (int b = 0; b < 256; ++b) single[b] = pack(singleByteGlyph(static_cast<std::uint8_t>(b)));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!isLeadByte(static_cast<std::uint8_t>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (!isTrailByte(static_cast<std::uint8_t>(trail))) continue;
        JisCode jis = sjisToJis(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
        char32_t g = isOneCellJis(jis.j1) ? oneCellGlyph(jis) : twoCellGlyph(jis);
        pair[lead << 8 | trail] = pack(g);
      }
    }
  }
};

const ScreenGlyphTable& glyphTable() {
  static const std::unique_ptr<ScreenGlyphTable> table = std::make_unique<ScreenGlyphTable>();
  return *table;
}

}  // namespace

void appendScreenUtf8(std::string& out, std::string_view sjis, ControlBytes controls) {
  const ScreenGlyphTable& table = glyphTable();
  const std::size_t n = sjis.size();
  const auto* in = reinterpret_cast<const std::uint8_t*>(sjis.data());
  const char control = controls == ControlBytes::Shown ? '?' : '\0';
  // Every byte becomes at most three. (libstdc++ 12 may hand the callback
  // the new capacity rather than the size asked for: the text so far ends
  // at `kept`.)
  const std::size_t kept = out.size();
  out.resize_and_overwrite(kept + 3 * n, [&](char* buf, std::size_t) {
    char* p = buf + kept;
    std::size_t i = 0;
    while (i < n) {
      const std::uint8_t b = in[i];
      if (b >= 0x20 && b < 0x7F) {
        *p++ = static_cast<char>(b);
        ++i;
        continue;
      }
      PackedUtf8 g;
      if (b < 0x80) {
        *p++ = control != '\0' ? control : static_cast<char>(b);
        ++i;
        continue;
      }
      if (isLeadByte(b) && i + 1 < n && isTrailByte(in[i + 1])) {
        g = table.pair[b << 8 | in[i + 1]];
        i += 2;
      } else {
        g = table.single[b];
        ++i;
      }
      p[0] = static_cast<char>(g & 0xFF);
      p[1] = static_cast<char>(g >> 8 & 0xFF);
      p[2] = static_cast<char>(g >> 16 & 0xFF);
      p += g >> 24;
    }
    return static_cast<std::size_t>(p - buf);
  });
}

// Bytes that a terminal would act on rather than show: C0 controls, DEL,
// C1 controls (U+0080 to U+009F) and anything that is not well-formed UTF-8
// become '?', so that neither a title nor a file name can move the cursor,
// set the window title, write the clipboard or make the terminal answer.
void appendForTerminal(std::string& out, std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += isControlByte(utf8[i]) ? '?' : utf8[i];
      ++i;
      continue;
    }
    std::size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    bool good = len != 0 && i + len <= utf8.size();
    for (std::size_t k = 1; good && k < len; ++k) good = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    if (good) {
      auto b1 = static_cast<unsigned char>(utf8[i + 1]);
      good = !(b == 0xE0 && b1 < 0xA0)       // overlong
             && !(b == 0xED && b1 >= 0xA0)   // surrogate
             && !(b == 0xF0 && b1 < 0x90)    // overlong
             && !(b == 0xF4 && b1 >= 0x90);  // past U+10FFFF
    }
    if (!good) {
      out += '?';
      ++i;
      continue;
    }
    bool c1 = b == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
    if (c1) out += '?';
    else out.append(utf8.substr(i, len));
    i += len;
  }
}

}  // namespace kiro

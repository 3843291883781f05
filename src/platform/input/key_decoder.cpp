#include "platform/input/key_decoder.h"

#include <cstring>

#include "platform/input/key_sequences.h"

namespace kiro {

namespace {

// Sequences longer than this are not keys (a stray paste of escape codes).
constexpr std::size_t maxSequence = 32;

std::uint8_t byteAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

DecodedKey needMore() { return DecodedKey{DecodeStatus::NeedMore, {}, 0}; }
DecodedKey skip(std::size_t n) { return DecodedKey{DecodeStatus::Skip, {}, n}; }

// A key; a printable character (keypad keys included) also types itself.
DecodedKey key(KeyCode code, std::uint8_t shift, std::size_t used) {
  DecodedKey d{DecodeStatus::Key, {}, used};
  d.key.code = code;
  d.key.shift = shift;
  std::uint8_t ch = charCode(code);
  if (scanCode(code) != ScanText && ch >= 0x20 && ch <= 0x7E) d.key.text[0] = static_cast<char>(ch);
  return d;
}

// xterm's modifier parameter: 1 + (1 SHIFT, 2 Alt, 4 CTRL, 8 Meta).
std::uint8_t modifiersFromParam(int m) {
  if (m < 2) return 0;
  int bits = m - 1;
  std::uint8_t s = 0;
  if (bits & 1) s |= ShiftHeld;
  if (bits & (2 | 8)) s |= GrphHeld;
  if (bits & 4) s |= CtrlHeld;
  return s;
}

// A key with its modifiers, the PC-98 way: SHIFT and CTRL change the f-keys'
// and HOME's scan codes; Alt+RETURN stands for SHIFT+RETURN, which not every
// terminal reports.
DecodedKey modifiedKey(KeyCode code, std::uint8_t shift, std::size_t used) {
  if (shift & ShiftHeld) code = shiftedKey(code);
  if (shift & CtrlHeld) code = ctrlKey(code);
  if (code == KeyReturn && (shift & GrphHeld)) {
    code = KeyShiftReturn;
    shift = static_cast<std::uint8_t>((shift & ~GrphHeld) | ShiftHeld);
  }
  return key(code, shift, used);
}

// A single byte below 80h that is not the start of a sequence.
DecodedKey plainByte(std::uint8_t b, std::size_t used) {
  switch (b) {
    case 0x0D: return key(KeyReturn, 0, used);
    case 0x09: return key(KeyTab, 0, used);
    case 0x08:
    case 0x7F: return key(KeyBs, 0, used);
    case 0x1B: return key(KeyEsc, 0, used);
    default: break;
  }
  if (b < 0x20) return key(makeKey(scanCodeForChar(b), b), CtrlHeld, used);
  DecodedKey d = key(keyForChar(b), 0, used);
  d.key.text[0] = static_cast<char>(b);
  return d;
}

// A printable character reported with its modifiers (CSI u, modifyOtherKeys).
// SHIFT is already in the character; CTRL makes a letter its control
// character, as the PC-98 keyboard does.
DecodedKey modifiedChar(std::uint8_t ch, std::uint8_t shift, std::size_t used) {
  shift = static_cast<std::uint8_t>(shift & ~ShiftHeld);
  if ((shift & CtrlHeld) && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '@' ||
                             (ch >= '[' && ch <= '_'))) {
    std::uint8_t c = static_cast<std::uint8_t>(ch & 0x1F);
    // CTRL+M is RETURN, as it is on a terminal that sends it as the byte
    // 0Dh: the key reporting modes must not make it another key.
    if (c == 0x0D) return key(KeyReturn, static_cast<std::uint8_t>(shift & ~CtrlHeld), used);
    return key(makeKey(scanCodeForChar(ch), c), shift, used);
  }
  DecodedKey d = plainByte(ch, used);
  d.key.shift |= shift;
  return d;
}

// A UTF-8 character from bytes[0]; `final` = no more bytes will come.
DecodedKey utf8Char(std::string_view bytes, bool final) {
  std::uint8_t b = byteAt(bytes, 0);
  std::size_t len;
  char32_t cp;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
  } else {
    return skip(1);
  }
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= bytes.size()) return final ? skip(i) : needMore();
    std::uint8_t c = byteAt(bytes, i);
    if ((c & 0xC0) != 0x80) return skip(i);
    cp = cp << 6 | (c & 0x3F);
  }
  bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || cp < 0xA0) return skip(len);
  DecodedKey d = key(makeKey(ScanText, 0), 0, len);
  // Half-width katakana are keys of the PC-98 keyboard in KANA mode: their
  // key's scan code (so that Y and N still answer a question by scan code)
  // and their Shift JIS byte as the character code.
  if (cp >= 0xFF61 && cp <= 0xFF9F) {
    auto sjis = static_cast<std::uint8_t>(0xA1 + (cp - 0xFF61));
    d.key.code = makeKey(scanCodeForChar(sjis), sjis);
  }
  std::memcpy(d.key.text.data(), bytes.data(), len);
  return d;
}

const SequenceKey* findKey(const SequenceKey* table, int count, char final, int number) {
  for (int i = 0; i < count; ++i)
    if (table[i].final == final && table[i].number == number) return &table[i];
  return nullptr;
}

// ESC '[' ...: bytes[0] is ESC.
DecodedKey csiSequence(std::string_view bytes, bool final) {
  // The Linux console's F1..F5: ESC [ [ A..E.
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return final ? skip(3) : needMore();
    char c = bytes[3];
    if (c >= 'A' && c <= 'E') return key(keyF(c - 'A' + 1), 0, 4);
    return skip(4);
  }
  int params[4] = {0, 0, 0, 0};
  int count = 0;
  bool private_ = false;
  bool subParam = false;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (i >= maxSequence) return skip(i);
    char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      if (!subParam && count <= 4 && params[count - 1] < 100000)
        params[count - 1] = params[count - 1] * 10 + (c - '0');
    } else if (c == ':') {
      // Sub-parameters (alternate key codes, event types) are not needed.
      if (count == 0) count = 1;
      subParam = true;
    } else if (c == ';') {
      if (count == 0) count = 1;
      ++count;
      subParam = false;
    } else if (c == '<' || c == '=' || c == '>' || c == '?') {
      private_ = true;
    } else if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
      std::size_t used = i + 1;
      if (private_) return skip(used);
      int number = params[0];
      int mods = count >= 2 ? params[1] : 0;
      // modifyOtherKeys: CSI 27 ; m ; c ~.
      if (c == '~' && number == 27 && count >= 3) {
        int ch = params[2];
        if (ch == 13) return modifiedKey(KeyReturn, modifiersFromParam(mods), used);
        if (ch == 9) return modifiedKey(KeyTab, modifiersFromParam(mods), used);
        if (ch == 27) return modifiedKey(KeyEsc, modifiersFromParam(mods), used);
        if (ch == 127 || ch == 8) return modifiedKey(KeyBs, modifiersFromParam(mods), used);
        if (ch >= 0x20 && ch <= 0x7E) return modifiedChar(static_cast<std::uint8_t>(ch), modifiersFromParam(mods), used);
        return skip(used);
      }
      // A cursor position report (the start-up probe's answer, come late)
      // is no key: F3 with modifiers is CSI 1 ; m R, the report names a row.
      if (c == 'R' && count >= 2 && number >= 2) return skip(used);
      bool numbered = c == '~' || c == '$' || c == '^' || c == 'u';
      const SequenceKey* k = findKey(csiKeys, csiKeyCount, c, numbered ? number : 0);
      // CSI u for a printable key with modifiers.
      if (!k && c == 'u' && number >= 0x20 && number <= 0x7E)
        return modifiedChar(static_cast<std::uint8_t>(number), modifiersFromParam(mods), used);
      if (!k) return skip(used);
      return modifiedKey(k->key, static_cast<std::uint8_t>(k->shift | modifiersFromParam(mods)), used);
    } else if (c >= 0x20 && c <= 0x2F) {
      // Intermediate bytes: no key sequence uses them; the final ends it.
      private_ = true;
    } else {
      // A control byte inside: not a sequence; drop the introducer.
      return skip(i);
    }
  }
  if (!final) return needMore();
  // Timed out: ESC '[' alone is Alt+'['; anything longer is a broken sequence.
  if (bytes.size() == 2) {
    DecodedKey d = plainByte('[', 2);
    d.key.shift |= GrphHeld;
    return d;
  }
  return skip(bytes.size());
}

// ESC 'O' [modifier digits] final.
DecodedKey ss3Sequence(std::string_view bytes, bool final) {
  int mods = 0;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (i >= 6) return skip(i);
    char c = bytes[i];
    if (c >= '0' && c <= '9') {
      mods = mods * 10 + (c - '0');
      continue;
    }
    const SequenceKey* k = findKey(ss3Keys, ss3KeyCount, c, 0);
    if (!k) return skip(i + 1);
    if (k->key == KeyReturn) return modifiedKey(KeyReturn, modifiersFromParam(mods), i + 1);
    DecodedKey d = modifiedKey(k->key, static_cast<std::uint8_t>(k->shift | modifiersFromParam(mods)), i + 1);
    if (scanCode(d.key.code) != ScanText && charCode(d.key.code) >= 0x20) d.key.text[0] = static_cast<char>(charCode(d.key.code));
    return d;
  }
  if (!final) return needMore();
  if (bytes.size() == 2) {
    DecodedKey d = plainByte('O', 2);
    d.key.shift |= GrphHeld;
    return d;
  }
  return skip(bytes.size());
}

DecodedKey withGrph(DecodedKey d, std::size_t extra) {
  d.key.shift |= GrphHeld;
  d.used += extra;
  return d;
}

// Input starting with ESC: a sequence, Alt + a key, or ESC itself.
DecodedKey escape(std::string_view bytes, bool final) {
  if (bytes.size() == 1) return final ? key(KeyEsc, 0, 1) : needMore();
  std::uint8_t next = byteAt(bytes, 1);
  if (next == '[') return csiSequence(bytes, final);
  if (next == 'O') return ss3Sequence(bytes, final);
  if (next == 0x1B) {
    // Alt + a key that is itself a sequence (rxvt, old xterm); otherwise two
    // ESC keys. Behind a third ESC the first is ESC alone whatever follows
    // (the rest is ESC, or Alt + a key): deciding that here keeps a run of
    // ESC bytes, however long a paste made it, from recursing once a byte.
    if (bytes.size() >= 3 && byteAt(bytes, 2) == 0x1B) return key(KeyEsc, 0, 1);
    DecodedKey rest = escape(bytes.substr(1), final);
    if (rest.status == DecodeStatus::NeedMore) return rest;
    if (rest.status == DecodeStatus::Key && rest.used >= 2 && !(rest.key.shift & GrphHeld)) {
      if (rest.key.code == KeyReturn) return modifiedKey(KeyReturn, GrphHeld, rest.used + 1);
      return withGrph(rest, 1);
    }
    return key(KeyEsc, 0, 1);
  }
  if (next == 0x0D) return modifiedKey(KeyReturn, GrphHeld, 2);
  if (next < 0x80) return withGrph(plainByte(next, 1), 1);
  DecodedKey rest = utf8Char(bytes.substr(1), final);
  if (rest.status == DecodeStatus::NeedMore) return rest;
  if (rest.status == DecodeStatus::Key) return withGrph(rest, 1);
  return key(KeyEsc, 0, 1);
}

}  // namespace

DecodedKey decodeKey(std::string_view bytes, int elapsedMs) {
  if (bytes.empty()) return needMore();
  bool final = elapsedMs >= EscTimeoutMs;
  std::uint8_t b = byteAt(bytes, 0);
  if (b == 0x1B) return escape(bytes, final);
  if (b < 0x80) return plainByte(b, 1);
  return utf8Char(bytes, final);
}

KeyEvent textKeyEvent(std::string_view utf8, std::uint8_t shift) {
  DecodedKey d = decodeKey(utf8, EscTimeoutMs);
  KeyEvent e;
  if (d.status == DecodeStatus::Key) e = d.key;
  e.shift |= shift;
  return e;
}

}  // namespace kiro

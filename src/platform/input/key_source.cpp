/*
 * Serves keys from a replaceable source and turns text into key events through the terminal
 * decoder.
 */
#include "platform/input/key_source.h"

#include <cstring>

#include "platform/input/key_decoder.h"
#include "platform/input/terminal_key_source.h"

namespace kiro {

namespace {
KeySource* current = nullptr;
}  // namespace

KeySource& keySource() {
  if (current) return *current;
  static TerminalKeySource terminal(0);
  return terminal;
}

void setKeySource(KeySource* source) { current = source; }

KeyEvent textKeyEvent(std::string_view utf8, std::uint8_t shift) {
  // Passing the full timeout makes a lone ESC decode at once instead of giving NeedMore.
  DecodedKey d = decodeKey(utf8, EscTimeoutMs);
  KeyEvent e;
  if (d.status == DecodeStatus::Key) e = d.key;
  e.shift |= shift;
  return e;
}

}  // namespace kiro

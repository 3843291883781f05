#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/input/key_source.h"

namespace kiro {

// ESC alone is told from the start of an escape sequence by this much quiet.
constexpr int EscTimeoutMs = 30;

// What decodeKey made of the front of the input.
enum class DecodeStatus : std::uint8_t {
  Key,       // `key` is valid and used `used` bytes
  Skip,      // `used` bytes are not a key (unknown sequence, bad UTF-8): drop them
  NeedMore,  // the bytes are the start of something longer: wait for more
};

struct DecodedKey {
  DecodeStatus status = DecodeStatus::NeedMore;
  KeyEvent key{};
  std::size_t used = 0;
};

// Decodes the first key of `bytes` (terminal input: xterm, tmux, VTE and
// Linux-console sequences, CSI u, Alt as an ESC prefix, UTF-8 text).
// elapsedMs is the time since the first of these bytes arrived: once it
// reaches EscTimeoutMs an unfinished sequence is taken for what it is so far
// (a lone ESC is ESC, ESC + a character is Alt + that character). Pure: the
// same bytes and time give the same answer. Empty input is NeedMore.
DecodedKey decodeKey(std::string_view bytes, int elapsedMs);

// Builds a KeyEvent for typed text: `utf8` is one character. ASCII and
// half-width katakana get their key's scan code (the katakana their Shift JIS
// byte as character code); other characters get ScanText.
KeyEvent textKeyEvent(std::string_view utf8, std::uint8_t shift = 0);

}  // namespace kiro

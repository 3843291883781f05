// Any bytes as terminal input for the key decoder. A decision once made
// stands: when the front of the input decodes to a key (or to bytes to
// drop) before the ESC timeout, more bytes behind it and the timeout
// running out change nothing. Only an unfinished sequence waits, and only
// until the timeout. Every key carries at most one character of valid
// UTF-8, NUL-terminated, and its console bytes are what the line editor can
// take. Decoding the whole input key by key uses every byte exactly once.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_support.h"
#include "platform/input/console_input.h"
#include "platform/input/key_decoder.h"

using namespace kiro;

namespace {

bool same(const DecodedKey& a, const DecodedKey& b) {
  return a.status == b.status && a.used == b.used && a.key.code == b.key.code && a.key.shift == b.key.shift &&
         std::memcmp(a.key.text.data(), b.key.text.data(), a.key.text.size()) == 0;
}

// One character of UTF-8, or nothing.
bool validText(const KeyEvent& k) {
  const char* t = k.text.data();
  std::size_t n = strnlen(t, k.text.size());
  if (n == k.text.size()) return false;  // no NUL
  if (n == 0) return true;
  auto b = static_cast<std::uint8_t>(t[0]);
  std::size_t want = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
  if (want != n) return false;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<std::uint8_t>(t[i]) & 0xC0) != 0x80) return false;
  return true;
}

void checkKey(const DecodedKey& d, std::size_t available) {
  if (d.status == DecodeStatus::NeedMore) {
    FUZZ_CHECK(d.used == 0);
    return;
  }
  FUZZ_CHECK(d.used >= 1 && d.used <= available);
  if (d.status != DecodeStatus::Key) return;
  FUZZ_CHECK(validText(d.key));
  bool refused = false;
  std::string bytes = consoleBytes(d.key, refused);
  FUZZ_CHECK(!refused || bytes.empty());
  // Special keys reach the editor as FFh and a code; text as one Shift JIS
  // character (or the control byte it stands for).
  if (bytes.size() == 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFF) return;
  FUZZ_CHECK(bytes.size() <= 2);
  if (bytes.size() == 2) FUZZ_CHECK(static_cast<std::uint8_t>(bytes[1]) >= 0x40);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; at < size;) {
    const std::string_view rest = in.substr(at);
    // The shortest front that decides the first key before the timeout.
    std::size_t k = 1;
    DecodedKey early;
    for (; k <= rest.size() && k <= 64; ++k) {
      early = decodeKey(rest.substr(0, k), 0);
      checkKey(early, k);
      if (early.status != DecodeStatus::NeedMore) break;
    }
    const DecodedKey late = decodeKey(rest, EscTimeoutMs);
    checkKey(late, rest.size());
    FUZZ_CHECK(late.status != DecodeStatus::NeedMore);
    if (early.status != DecodeStatus::NeedMore) {
      // Decided: the same for the whole rest, before and after the timeout,
      // and for the decided front alone once timed out.
      FUZZ_CHECK(same(early, decodeKey(rest, 0)));
      FUZZ_CHECK(same(early, late));
      FUZZ_CHECK(same(early, decodeKey(rest.substr(0, k), EscTimeoutMs)));
    }
    at += late.used;
  }
  return 0;
}

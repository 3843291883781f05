/*
 * Builds a queue of key and modifier steps through chainable calls, then plays it back through the
 * key source interface. The building calls append to steps_, while peek, pop and flush work on its
 * front. Modifiers are tracked twice: buildHeld_ stamps each key as it is scripted, and held_
 * follows the modifier steps as playback reaches them. peek marks the front key as seen, which
 * flush relies on to decide whether that key may be dropped.
 */
#include "platform/input/scripted_key_source.h"

#include <cstdio>
#include <cstdlib>

#include "platform/input/key_decoder.h"

namespace kiro {

namespace {
// Waits on a used-up script before it counts as a test that hangs.
constexpr std::size_t maxIdlePolls = 100000;
}  // namespace

ScriptedKeySource::~ScriptedKeySource() = default;

void ScriptedKeySource::push(const KeyEvent& e, unsigned burst) {
  Step s;
  s.event = e;
  s.event.shift |= buildHeld_;
  s.burst = burst;
  steps_.push_back(s);
}

ScriptedKeySource& ScriptedKeySource::key(KeyCode k, std::uint8_t shift) {
  KeyEvent e;
  e.code = k;
  e.shift = shift;
  std::uint8_t ch = charCode(k);
  // Text is filled in only when the code is exactly what keyForChar gives for a printable
  // character, so another key with the same character code carries none.
  if (scanCode(k) != ScanText && ch >= 0x20 && ch <= 0x7E && k == keyForChar(ch)) e.text[0] = static_cast<char>(ch);
  push(e);
  return *this;
}

ScriptedKeySource& ScriptedKeySource::keys(std::initializer_list<KeyCode> ks) {
  for (KeyCode k : ks) key(k);
  return *this;
}

ScriptedKeySource& ScriptedKeySource::text(std::string_view utf8) {
  while (!utf8.empty()) {
    // Passing the full ESC timeout as elapsed time makes the decoder treat the wait for more bytes
    // as over.
    DecodedKey d = decodeKey(utf8, EscTimeoutMs);
    // A lone ESC byte in a text is ESC, not the start of a sequence.
    if (utf8[0] == 0x1B) d = decodeKey(utf8.substr(0, 1), EscTimeoutMs);
    if (d.status == DecodeStatus::Key) push(d.key);
    // Dropping at least one byte keeps the loop moving when the decoder used none.
    utf8.remove_prefix(d.used ? d.used : 1);
  }
  return *this;
}

ScriptedKeySource& ScriptedKeySource::ctrl(char letter) {
  // Clearing bit 20h folds lower case to upper, and the low five bits give the control code: 'k'
  // (6Bh) becomes 4Bh, then 0Bh.
  std::uint8_t up = static_cast<std::uint8_t>(letter & ~0x20);
  return key(makeKey(scanCodeForChar(up), static_cast<std::uint8_t>(up & 0x1F)), CtrlHeld);
}

ScriptedKeySource& ScriptedKeySource::grph(char letter) {
  KeyEvent e;
  e.code = keyForChar(static_cast<std::uint8_t>(letter));
  e.shift = GrphHeld;
  e.text[0] = letter;
  push(e);
  return *this;
}

ScriptedKeySource& ScriptedKeySource::bytes(std::string_view raw) {
  while (!raw.empty()) {
    DecodedKey d = decodeKey(raw, 0);
    if (d.status == DecodeStatus::NeedMore) d = decodeKey(raw, EscTimeoutMs);
    // A tail still incomplete after the timeout is dropped, which also ends the loop.
    if (d.status == DecodeStatus::NeedMore) break;
    if (d.status == DecodeStatus::Key) push(d.key);
    raw.remove_prefix(d.used);
  }
  return *this;
}

ScriptedKeySource& ScriptedKeySource::typeAhead(std::initializer_list<KeyCode> ks) {
  unsigned burst = nextBurst_++;
  for (KeyCode k : ks) {
    key(k);
    // key() appends exactly one step, so back() is the key just added.
    steps_.back().burst = burst;
  }
  return *this;
}

ScriptedKeySource& ScriptedKeySource::hold(std::uint8_t shift) {
  Step s;
  s.isKey = false;
  s.setMods = shift;
  steps_.push_back(s);
  buildHeld_ |= shift;
  return *this;
}

ScriptedKeySource& ScriptedKeySource::release(std::uint8_t shift) {
  Step s;
  s.isKey = false;
  s.clearMods = shift;
  steps_.push_back(s);
  buildHeld_ &= static_cast<std::uint8_t>(~shift);
  return *this;
}

ScriptedKeySource& ScriptedKeySource::whenExhausted(KeyCode k) {
  fallback_ = k;
  return *this;
}

bool ScriptedKeySource::playModifierStep() {
  if (steps_.empty() || steps_.front().isKey) return false;
  const Step& s = steps_.front();
  held_ = static_cast<std::uint8_t>((held_ | s.setMods) & ~s.clearMods);
  steps_.pop_front();
  return true;
}

std::optional<KeyEvent> ScriptedKeySource::exhausted() {
  if (fallback_) {
    // The fallback never enters steps_, so pop() leaves it alone and consumed_ does not count it.
    KeyEvent e;
    e.code = *fallback_;
    return e;
  }
  if (++idlePolls_ > maxIdlePolls) {
    std::fprintf(stderr, "ScriptedKeySource: the program waits for a key after the script ran out\n");
    std::abort();
  }
  return std::nullopt;
}

std::optional<KeyEvent> ScriptedKeySource::peek(int timeoutMs) {
  // A look lets one modifier change happen; a blocking wait lets all of them
  // happen up to the next key.
  if (playModifierStep() && timeoutMs < 0)
    while (playModifierStep()) {
    }
  if (steps_.empty()) {
    if (timeoutMs < 0 && !fallback_) {
      std::fprintf(stderr, "ScriptedKeySource: the program waits for a key after the script ran out\n");
      std::abort();
    }
    return exhausted();
  }
  // Reached only by a wait with a timeout, when a second modifier step follows the one just
  // played; the next look plays it.
  if (!steps_.front().isKey) return std::nullopt;
  idlePolls_ = 0;
  headSeen_ = true;
  return steps_.front().event;
}

void ScriptedKeySource::pop() {
  if (!steps_.empty() && steps_.front().isKey) {
    steps_.pop_front();
    ++consumed_;
    headSeen_ = false;
  }
}

void ScriptedKeySource::flush() {
  if (steps_.empty() || !steps_.front().isKey) return;
  // A key nobody has looked at yet is one the user has not typed yet, unless
  // it was typed ahead with others.
  if (!headSeen_ && steps_.front().burst == 0) return;
  // Read before pop() removes the step that holds it.
  unsigned burst = steps_.front().burst;
  pop();
  while (burst != 0 && !steps_.empty() && steps_.front().isKey && steps_.front().burst == burst) pop();
}

std::uint8_t ScriptedKeySource::heldModifiers() { return held_; }

}  // namespace kiro

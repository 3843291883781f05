#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/input/key_source.h"
#include "platform/input/keyboard.h"  // setKeySource, which installs a script

namespace kiro {

// Keys for tests: a script of keys, typed text, modifier presses and
// releases, played back one step at a time. Each key is "typed" once the
// program has dealt with the one before it and looked for the next, so
// flushKeys drops only a key already seen, unless keys were scripted as a
// burst typed ahead (typeAhead), which one flush drops whole.
// Waiting costs no time: a wait with no key pending just moves the script on.
//
//   ScriptedKeySource keys;
//   keys.text("abc").key(KeyLeft).ctrl('k').key(KeyReturn);
//   setKeySource(&keys);
class ScriptedKeySource : public KeySource {
 public:
  ScriptedKeySource() = default;
  ~ScriptedKeySource() override;

  // One key; `shift` is added to the modifiers held at that point.
  ScriptedKeySource& key(KeyCode k, std::uint8_t shift = 0);
  ScriptedKeySource& keys(std::initializer_list<KeyCode> ks);
  // Each UTF-8 character of `utf8` as a typed key (control bytes as
  // CTRL+letter, RETURN, TAB, BS or ESC as the terminal would send them).
  ScriptedKeySource& text(std::string_view utf8);
  // CTRL+letter (char code 01h..1Ah, the letter's scan code, CTRL held).
  ScriptedKeySource& ctrl(char letter);
  // GRPH+letter: the letter's key with GRPH held (Alt+letter).
  ScriptedKeySource& grph(char letter);
  // Raw terminal bytes, decoded as the terminal source would decode them
  // (a trailing lone ESC counts as timed out).
  ScriptedKeySource& bytes(std::string_view raw);
  // Keys typed ahead together: all pending at once, so one flush drops them.
  ScriptedKeySource& typeAhead(std::initializer_list<KeyCode> ks);
  // From this step on the modifiers are held / no longer held.
  ScriptedKeySource& hold(std::uint8_t shift);
  ScriptedKeySource& release(std::uint8_t shift = 0xFF);
  // Once the script is used up, every wait gets this key (for example
  // KeyEsc, to let a screen close). Without it, running out of keys in a
  // wait ends the test program with a message.
  ScriptedKeySource& whenExhausted(KeyCode k);

  // Steps not yet played (keys and modifier changes).
  std::size_t remaining() const { return steps_.size(); }
  // Keys taken or dropped so far.
  std::size_t consumed() const { return consumed_; }

  std::optional<KeyEvent> peek(int timeoutMs) override;
  void pop() override;
  void flush() override;
  std::uint8_t heldModifiers() override;

 private:
  struct Step {
    bool isKey = true;
    KeyEvent event{};
    std::uint8_t setMods = 0;    // modifier step: bits to set
    std::uint8_t clearMods = 0;  // modifier step: bits to clear
    unsigned burst = 0;          // keys with the same non-zero burst are typed together
  };
  void push(const KeyEvent& e, unsigned burst = 0);
  // Plays one modifier step at the head; false when the head is a key or
  // the script is empty.
  bool playModifierStep();
  std::optional<KeyEvent> exhausted();

  std::deque<Step> steps_;
  std::uint8_t buildHeld_ = 0;  // modifiers held at the end of the script so far
  std::uint8_t held_ = 0;       // modifiers held during playback
  unsigned nextBurst_ = 1;
  std::size_t consumed_ = 0;
  std::size_t idlePolls_ = 0;
  bool headSeen_ = false;  // the key at the head has been peeked
  std::optional<KeyCode> fallback_;
};

}  // namespace kiro

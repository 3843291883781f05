#pragma once

#include <cstdint>

// How the screen widgets write and sound: the three text attributes and
// the beep choice, handed in by the caller (the settings build them from
// the options; the file selector passes its own attributes and always
// beeps), so that nothing here depends on where they are kept.
namespace kiro {

enum class MessageBeeps : std::uint8_t {
  Sound,   // the beeps of notices, questions and refused commands sound
  Silent,  // beepOff: they are skipped
};

struct WidgetStyle {
  std::uint8_t textAttr = 0x01;    // texts and help lines
  std::uint8_t accentAttr = 0x41;  // notices, questions, captions
  std::uint8_t titleAttr = 0x21;   // window frames
  bool monochrome = false;         // the tall screens' key label fields are white, not blue
  MessageBeeps beeps = MessageBeeps::Sound;
};

// The beep of a notice, a question or a refused command: nothing when the
// style says Silent. (The beeps that always sound call beep() themselves.)
void messageBeep(const WidgetStyle& style);

}  // namespace kiro

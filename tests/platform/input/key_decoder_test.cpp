#include "platform/input/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/input/key_sequences.h"

namespace kiro {
namespace {

struct SequenceCase {
  const char* name;
  std::string bytes;
  KeyCode code;
  std::uint8_t shift;
};

// Byte sequences as xterm, VTE, tmux, rxvt, kitty and the Linux console send
// them (checked against the terminals' key tables).
const SequenceCase sequences[] = {
    {"enter", "\r", KeyReturn, 0},
    {"backspace del", "\x7f", KeyBs, 0},
    {"backspace ^H", "\x08", KeyBs, 0},
    {"tab", "\t", KeyTab, 0},
    {"ctrl+e", "\x05", 0x1205, CtrlHeld},
    {"ctrl+x", "\x18", 0x2A18, CtrlHeld},
    {"ctrl+m is enter", "\r", KeyReturn, 0},
    {"letter y", "y", 0x1579, 0},
    {"letter N", "N", 0x2E4E, 0},
    {"digit", "7", 0x0737, 0},
    {"space", " ", KeySpace, 0},
    {"xterm up", "\x1b[A", KeyUp, 0},
    {"xterm down", "\x1b[B", KeyDown, 0},
    {"xterm right", "\x1b[C", KeyRight, 0},
    {"xterm left", "\x1b[D", KeyLeft, 0},
    {"app cursor up", "\x1bOA", KeyUp, 0},
    {"app cursor left", "\x1bOD", KeyLeft, 0},
    {"xterm shift+up", "\x1b[1;2A", KeyShiftUp, ShiftHeld},
    {"xterm shift+down", "\x1b[1;2B", KeyShiftDown, ShiftHeld},
    {"rxvt shift+up", "\x1b[a", KeyShiftUp, ShiftHeld},
    {"xterm ctrl+left", "\x1b[1;5D", KeyLeft, CtrlHeld},
    {"xterm ctrl+right", "\x1b[1;5C", KeyRight, CtrlHeld},
    {"rxvt ctrl+left", "\x1bOd", KeyLeft, CtrlHeld},
    {"xterm home", "\x1b[H", KeyHome, 0},
    {"app home", "\x1bOH", KeyHome, 0},
    {"tmux home", "\x1b[1~", KeyHome, 0},
    {"rxvt home", "\x1b[7~", KeyHome, 0},
    {"xterm end is CLR", "\x1b[F", KeyClr, 0},
    {"tmux end is CLR", "\x1b[4~", KeyClr, 0},
    {"xterm shift+home is CLR", "\x1b[1;2H", KeyClr, ShiftHeld},
    {"rxvt shift+home", "\x1b[7$", KeyClr, ShiftHeld},
    {"insert", "\x1b[2~", KeyIns, 0},
    {"delete", "\x1b[3~", KeyDel, 0},
    {"page up is ROLL DOWN", "\x1b[5~", KeyRollDown, 0},
    {"page down is ROLL UP", "\x1b[6~", KeyRollUp, 0},
    {"xterm f1", "\x1bOP", KeyF1, 0},
    {"xterm f4", "\x1bOS", KeyF4, 0},
    {"vt f1", "\x1b[11~", KeyF1, 0},
    {"f5", "\x1b[15~", KeyF5, 0},
    {"f6", "\x1b[17~", KeyF6, 0},
    {"f10", "\x1b[21~", KeyF10, 0},
    {"f11 is HELP", "\x1b[23~", KeyHelp, 0},
    {"f12 is GRPH", "\x1b[24~", KeyGrph, 0},
    {"xterm shift+f1", "\x1b[1;2P", KeyShiftF1, ShiftHeld},
    {"xterm shift+f4", "\x1b[1;2S", KeyShiftF4, ShiftHeld},
    {"old xterm shift+f1", "\x1bO2P", KeyShiftF1, ShiftHeld},
    {"xterm shift+f5", "\x1b[15;2~", KeyShiftF5, ShiftHeld},
    {"xterm shift+f10", "\x1b[21;2~", KeyShiftF10, ShiftHeld},
    {"linux f1", "\x1b[[A", KeyF1, 0},
    {"linux f5", "\x1b[[E", KeyF5, 0},
    {"linux shift+f3", "\x1b[25~", KeyShiftF3, ShiftHeld},
    {"linux shift+f10", "\x1b[34~", KeyShiftF10, ShiftHeld},
    {"kitty shift+enter", "\x1b[13;2u", KeyShiftReturn, ShiftHeld},
    {"kitty enter", "\x1b[13u", KeyReturn, 0},
    {"kitty ctrl+e", "\x1b[101;5u", 0x1205, CtrlHeld},
    {"kitty ctrl+m is enter", "\x1b[109;5u", KeyReturn, 0},
    {"modifyOtherKeys ctrl+m is enter", "\x1b[27;5;109~", KeyReturn, 0},
    {"modifyOtherKeys shift+enter", "\x1b[27;2;13~", KeyShiftReturn, ShiftHeld},
    {"alt+enter is SHIFT+RETURN", "\x1b\r", KeyShiftReturn, ShiftHeld},
    {"alt+a is GRPH+A", "\x1b" "a", 0x1D61, GrphHeld},
    {"alt+Z", "\x1bZ", 0x295A, GrphHeld},
    {"alt+up (rxvt)", "\x1b\x1b[A", KeyUp, GrphHeld},
    {"xterm alt+up", "\x1b[1;3A", KeyUp, GrphHeld},
    {"keypad enter", "\x1bOM", KeyReturn, 0},
    {"keypad 5", "\x1bOu", 0x0535, 0},
    {"back-tab", "\x1b[Z", KeyTab, ShiftHeld},
    {"kitty keypad 1", "\x1b[57400u", 0x0131, 0},
    {"kitty keypad enter", "\x1b[57414u", KeyReturn, 0},
    {"kitty alt+a with sub-parameters", "\x1b[97:65;3u", 0x1D61, GrphHeld},
    {"kitty esc", "\x1b[27u", KeyEsc, 0},
    {"kitty ctrl+enter", "\x1b[13;5u", KeyReturn, CtrlHeld},
};

TEST(KeyDecoder, DecodesTerminalSequences) {
  for (const SequenceCase& c : sequences) {
    SCOPED_TRACE(c.name);
    // Followed by another key, the sequence uses only its own bytes.
    DecodedKey d = decodeKey(c.bytes + "x", 0);
    ASSERT_EQ(d.status, DecodeStatus::Key);
    EXPECT_EQ(d.key.code, c.code);
    EXPECT_EQ(d.key.shift, c.shift);
    EXPECT_EQ(d.used, c.bytes.size());
  }
}

TEST(KeyDecoder, EscapeAloneNeedsTheTimeout) {
  struct Case {
    const char* name;
    std::string bytes;
    KeyCode code;  // after the timeout
    std::uint8_t shift;
    std::size_t used;
  } cases[] = {
      {"esc", "\x1b", KeyEsc, 0, 1},
      {"esc [ is alt+[", "\x1b[", 0x1B5B, GrphHeld, 2},
      {"esc O is alt+O", "\x1bO", 0x184F, GrphHeld, 2},
      {"esc esc", "\x1b\x1b", KeyEsc, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeKey(c.bytes, 0).status, DecodeStatus::NeedMore);
    EXPECT_EQ(decodeKey(c.bytes, EscTimeoutMs - 1).status, DecodeStatus::NeedMore);
    DecodedKey d = decodeKey(c.bytes, EscTimeoutMs);
    ASSERT_EQ(d.status, DecodeStatus::Key);
    EXPECT_EQ(d.key.code, c.code);
    EXPECT_EQ(d.key.shift, c.shift);
    EXPECT_EQ(d.used, c.used);
  }
  // A partial sequence waits for the rest; once it is there no timeout is needed.
  EXPECT_EQ(decodeKey("\x1b[1;2", 0).status, DecodeStatus::NeedMore);
  EXPECT_EQ(decodeKey("\x1b[1;2A", 0).key.code, KeyShiftUp);
}

// A run of ESC bytes (a paste) is one ESC key after another, each decided at
// once and without going through the rest of the run: a megabyte of them
// used to recurse a byte at a time until the stack ran out. ESC ESC and
// Alt + a sequence still decode as before.
TEST(KeyDecoder, RunOfEscapes) {
  const std::string run(1u << 20, '\x1b');
  for (int elapsed : {0, EscTimeoutMs}) {
    DecodedKey d = decodeKey(run, elapsed);
    ASSERT_EQ(d.status, DecodeStatus::Key);
    EXPECT_EQ(d.key.code, KeyEsc);
    EXPECT_EQ(d.used, 1u);
  }
  EXPECT_EQ(decodeKey("\x1b\x1b\x1b[A", 0).used, 1u);
  DecodedKey altUp = decodeKey("\x1b\x1b[A", 0);
  EXPECT_EQ(altUp.key.code, KeyUp);
  EXPECT_EQ(altUp.used, 4u);
  EXPECT_EQ(decodeKey("\x1b\x1b\r", 0).key.code, KeyShiftReturn);
}

TEST(KeyDecoder, Utf8Text) {
  DecodedKey a = decodeKey("\xe3\x81\x82!", 0);  // あ
  ASSERT_EQ(a.status, DecodeStatus::Key);
  EXPECT_EQ(scanCode(a.key.code), ScanText);
  EXPECT_EQ(a.key.typed(), "\xe3\x81\x82");
  EXPECT_EQ(a.used, 3u);

  // Half-width katakana carry the scan code of their KANA-mode key: ｱ is
  // Shift JIS B1h on the 3 key, ﾝ DDh on the Y key.
  DecodedKey kana = decodeKey("\xef\xbd\xb1", 0);
  ASSERT_EQ(kana.status, DecodeStatus::Key);
  EXPECT_EQ(kana.key.code, makeKey(0x03, 0xB1));
  EXPECT_EQ(kana.key.typed(), "\xef\xbd\xb1");
  EXPECT_EQ(decodeKey("\xef\xbe\x9d", 0).key.code, makeKey(ScanY, 0xDD));

  DecodedKey emoji = decodeKey("\xf0\x9f\x98\x80", 0);
  ASSERT_EQ(emoji.status, DecodeStatus::Key);
  EXPECT_EQ(emoji.key.typed().size(), 4u);

  DecodedKey ascii = decodeKey("q", 0);
  EXPECT_EQ(ascii.key.typed(), "q");
  // Keypad digits type themselves, whatever form they come in.
  EXPECT_EQ(decodeKey("\x1bOq", 0).key.typed(), "1");
  EXPECT_EQ(decodeKey("\x1b[57400u", 0).key.typed(), "1");
  EXPECT_EQ(decodeKey("\x1b[A", 0).key.typed(), "");

  // A character cut short waits for its last byte, and is dropped once it
  // cannot come any more.
  EXPECT_EQ(decodeKey("\xe3\x81", 0).status, DecodeStatus::NeedMore);
  EXPECT_EQ(decodeKey("\xe3\x81", EscTimeoutMs).status, DecodeStatus::Skip);

  DecodedKey alt = decodeKey("\x1b\xe3\x81\x82", 0);
  ASSERT_EQ(alt.status, DecodeStatus::Key);
  EXPECT_EQ(alt.key.shift, GrphHeld);
  EXPECT_EQ(alt.used, 4u);
}

TEST(KeyDecoder, SkipsWhatIsNoKey) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t used;
  } cases[] = {
      {"stray continuation byte", "\x82z", 1},
      {"invalid lead", "\xff", 1},
      {"overlong", "\xc0\xaf", 1},
      {"focus in", "\x1b[I", 3},
      {"paste start", "\x1b[200~", 6},
      {"unknown tilde", "\x1b[99~", 5},
      {"private reply", "\x1b[?1;2c", 7},
      {"control inside", "\x1b[1\r", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedKey d = decodeKey(c.bytes, 0);
    EXPECT_EQ(d.status, DecodeStatus::Skip);
    EXPECT_EQ(d.used, c.used);
  }
  // A runaway sequence never holds input forever.
  std::string runaway = "\x1b[" + std::string(100, '1');
  EXPECT_EQ(decodeKey(runaway, 0).status, DecodeStatus::Skip);
  EXPECT_EQ(decodeKey("", 1000).status, DecodeStatus::NeedMore);
}

}  // namespace
}  // namespace kiro

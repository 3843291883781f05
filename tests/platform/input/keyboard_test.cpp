#include "platform/input/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "input_fixture.h"

namespace kiro {
namespace {

using KeyboardTest = InputTest;

TEST_F(KeyboardTest, WaitKeyMapsTheCtrlAliases) {
  struct Case {
    char letter;
    KeyCode expected;
  } cases[] = {
      {'e', 0x3A45}, {'x', 0x3D58}, {'s', 0x3B53}, {'d', 0x3C44},
      {'r', 0x3752}, {'c', 0x3643}, {'m', KeyReturn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    keys.ctrl(c.letter);
    EXPECT_EQ(waitKey(), c.expected);
  }
  // Any other CTRL+letter is dropped and the wait goes on.
  keys.ctrl('q').key(KeyF3);
  EXPECT_EQ(waitKey(), KeyF3);
  EXPECT_EQ(keys.remaining(), 0u);
  // The same keys as the terminal sends them.
  keys.bytes("\x05\x11\r");
  EXPECT_EQ(waitKey(), 0x3A45);
  EXPECT_EQ(waitKey(), KeyReturn);
}

// Keys typed ahead are all taken, in order; only the wait of a question or
// a notice drops them (the sound form of the PC-98's flush on every key).
TEST_F(KeyboardTest, KeysTypedAheadAreTakenInOrderUntilANoticeDropsThem) {
  keys.typeAhead({KeyDown, KeyDown, KeyDown}).key(KeyUp);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(waitKey(), KeyDown);
  EXPECT_EQ(waitKey(), KeyUp);

  keys.typeAhead({KeyF1, KeyF2});
  EXPECT_EQ(readKey(), KeyF1);
  EXPECT_EQ(readKey(), KeyF2);

  // After the first key of a burst a notice appears: the rest of the burst
  // does not answer it, the next key does.
  keys.typeAhead({keyForChar('a'), keyForChar('b')}).key(keyForChar('c'));
  EXPECT_EQ(readKey(), keyForChar('a'));
  EXPECT_EQ(readAnswerKey(), keyForChar('c'));
  EXPECT_EQ(keys.remaining(), 0u);

  // The polling loops: peek, then take the peeked key alone.
  keys.typeAhead({keyForChar('a'), keyForChar('b')});
  ASSERT_EQ(peekKey(), keyForChar('a'));
  takePeekedKey();
  EXPECT_EQ(peekKey(), keyForChar('b'));
  flushKeys();
  EXPECT_EQ(peekKey(), std::nullopt);
}

TEST_F(KeyboardTest, WaitsPresentTheScreen) {
  keys.key(KeyEsc);
  int before = display.presentCount();
  EXPECT_EQ(waitKey(), KeyEsc);
  EXPECT_GT(display.presentCount(), before);
}

TEST_F(KeyboardTest, AskYesNoDecidesByScanCode) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    bool yes;
    int beeps;
    const char* typed = "";  // UTF-8 typed after the keys
  } cases[] = {
      {"RETURN is yes", {KeyReturn}, true, 0},
      {"ESC is no", {KeyEsc}, false, 0},
      {"lower-case y", {keyForChar('y')}, true, 0},
      {"upper-case N", {keyForChar('N')}, false, 0},
      {"GRPH+Y still has the Y key", {0x1559}, true, 0},
      {"SPACE beeps and waits", {KeySpace, keyForChar('n')}, false, 1},
      {"other keys beep", {KeyF1, keyForChar('x'), KeyUp, KeyReturn}, true, 3},
      // KANA mode: the Y key types ﾝ and the N key ﾐ.
      {"KANA on, the Y key", {}, true, 0, "\xef\xbe\x9d"},
      {"KANA on, the N key", {}, false, 0, "\xef\xbe\x90"},
      {"KANA on, another key beeps", {}, true, 1, "\xef\xbd\xb1\xef\xbe\x9d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    textScreen().putText(11, 21, 0x41, "( Y or N ) --> [Y]");
    for (KeyCode k : c.keys) keys.key(k);
    keys.text(c.typed);
    int beeps = display.beepCount();
    EXPECT_EQ(askYesNo(11, 37, 0x41), c.yes);
    EXPECT_EQ(display.beepCount() - beeps, c.beeps);
    display.capture();
    EXPECT_EQ(display.row(11), std::string("                     ( Y or N ) --> [") + (c.yes ? "Y" : "N") + "]");
    EXPECT_EQ(display.attribute(11, 37), 0x41);
    EXPECT_FALSE(textScreen().cursor().visible);
    EXPECT_EQ(keys.remaining(), 0u);
  }
}

TEST_F(KeyboardTest, AskYesNoShowsABlockCursorAtTheAnswer) {
  CursorState seen;
  display.onPresent = [&](const HeadlessDisplay& d) { seen = d.cursor(); };
  keys.key(KeyReturn);
  EXPECT_TRUE(askYesNo(11, 56, 0x41));
  EXPECT_TRUE(seen.visible);
  EXPECT_EQ(seen.row, 11);
  EXPECT_EQ(seen.column, 56);
  EXPECT_EQ(seen.form, CursorForm::Block);
}

TEST_F(KeyboardTest, ReadGrphLetter) {
  // Not held: at once.
  EXPECT_EQ(readGrphLetter(), std::nullopt);

  // Released without a letter.
  keys.hold(GrphHeld).release(GrphHeld);
  EXPECT_EQ(shiftState() & GrphHeld, GrphHeld);
  EXPECT_EQ(readGrphLetter(), std::nullopt);

  // GRPH+1 is ignored while GRPH stays down; the letter then counts.
  keys.hold(GrphHeld).key(keyForChar('1')).key(keyForChar('m')).release(GrphHeld);
  EXPECT_EQ(readGrphLetter(), 'M');

  // Alt+1 from the terminal: GRPH goes with the key, so the wait ends and
  // the next key (without Alt) stays for the caller.
  keys.bytes("\x1b" "1").key(keyForChar('a'));
  EXPECT_EQ(readGrphLetter(), std::nullopt);
  EXPECT_EQ(readKey(), keyForChar('a'));

  // Alt+letter, in either case.
  keys.bytes("\x1bq");
  EXPECT_EQ(readGrphLetter(), 'Q');
  keys.bytes("\x1bQ");
  EXPECT_EQ(readGrphLetter(), 'Q');

  // F12 holds GRPH for the next key: a letter chooses, ESC leaves.
  keys.bytes("\x1b[24~").key(keyForChar('k'));
  EXPECT_EQ(shiftState() & GrphHeld, GrphHeld);
  EXPECT_EQ(readGrphLetter(), 'K');
  keys.bytes("\x1b[24~").key(KeyEsc).key(KeyF1);
  EXPECT_EQ(shiftState() & GrphHeld, GrphHeld);
  EXPECT_EQ(readGrphLetter(), std::nullopt);
  EXPECT_EQ(shiftState(), 0);
  EXPECT_EQ(readKey(), KeyF1);
}

TEST_F(KeyboardTest, ReadCtrlLetter) {
  EXPECT_EQ(readCtrlLetter(), std::nullopt);
  keys.ctrl('q');
  EXPECT_EQ(readCtrlLetter(), 'q');
  // CTRL released before any key.
  keys.hold(CtrlHeld).release(CtrlHeld).key(keyForChar('z'));
  EXPECT_EQ(shiftState(), CtrlHeld);
  EXPECT_EQ(readCtrlLetter(), std::nullopt);
  EXPECT_EQ(readKey(), keyForChar('z'));
}

std::vector<bool> latchCalls;
void recordLatch(bool on) { latchCalls.push_back(on); }

TEST_F(KeyboardTest, TabLatchesShiftForTheNextKey) {
  latchCalls.clear();
  setShiftLatchHook(recordLatch);
  struct Case {
    KeyCode key;
    KeyCode shifted;
  } cases[] = {
      {KeyF1, KeyShiftF1}, {KeyF10, KeyShiftF10}, {KeyHome, KeyClr}, {KeyUp, KeyShiftUp},
      {KeyDown, KeyShiftDown}, {KeyReturn, KeyShiftReturn}, {keyForChar('a'), keyForChar('a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    keys.key(KeyTab).key(c.key);
    EXPECT_EQ(shiftState() & ShiftHeld, ShiftHeld);
    EXPECT_TRUE(shiftLatched());
    EXPECT_EQ(waitKey(), c.shifted);
    EXPECT_FALSE(shiftLatched());
    EXPECT_EQ(shiftState(), 0);
  }
  EXPECT_EQ(latchCalls.size(), 2 * std::size(cases));
  EXPECT_TRUE(latchCalls.front());
  EXPECT_FALSE(latchCalls.back());

  // A second TAB drops the latch.
  keys.key(KeyTab).key(KeyTab).key(KeyF2);
  EXPECT_EQ(waitKey(), KeyF2);

  // A flush before the latched key is seen keeps the latch for it.
  keys.key(KeyTab).key(KeyF3);
  EXPECT_EQ(peekKey(), std::nullopt);
  flushKeys();
  EXPECT_EQ(waitKey(), KeyShiftF3);
}

}  // namespace
}  // namespace kiro

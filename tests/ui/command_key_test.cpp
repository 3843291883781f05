/*
 * Feeds scripted keys to takeCommandKey and checks the CommandKey it returns: a key code, a GRPH
 * letter or the mark for the GRPH list. One test compares the result case by case; the other
 * records the bottom row at each frame presented during the wait, then reads a burst one command
 * at a time. The latches live outside the fixture object, so each case clears them before
 * scripting its keys.
 */
#include "ui/command_key.h"

#include <functional>

#include "platform/input/key_sequences.h"
#include "ui_fixture.h"

namespace kiro::test {
namespace {

constexpr KeyLabels normal = {"normal labels", {}};
constexpr KeyLabels shifted = {"shifted labels", {}};

using CommandKeyTest = UiTest;

TEST_F(CommandKeyTest, KeysAsTheLoopsSeeThem) {
  struct Case {
    const char* name;
    std::function<void(ScriptedKeySource&)> script;
    KeyCode code;
    char grphLetter;
    bool grphList;
  };
  const Case cases[] = {
      {"CTRL+X is DOWN", [](ScriptedKeySource& k) { k.ctrl('x'); }, KeyDown, 0, false},
      {"CTRL+M is RETURN", [](ScriptedKeySource& k) { k.ctrl('m'); }, KeyReturn, 0, false},
      {"CTRL+Q stays itself", [](ScriptedKeySource& k) { k.ctrl('q'); }, makeKey(0x10, 0x11), 0, false},
      {"'?' is HELP", [](ScriptedKeySource& k) { k.text("?"); }, KeyHelp, 0, false},
      {"SPACE by its character", [](ScriptedKeySource& k) { k.key(makeKey(0x00, ' ')); }, KeySpace, 0, false},
      {"TAB latches SHIFT",
       [](ScriptedKeySource& k) {
         // One call reads both keys: TAB does not come back as a command but turns F1 into
         // KeyShiftF1.
         k.keys({KeyTab, KeyF1});
       },
       KeyShiftF1, 0, false},
      {"SHIFT held with HOME", [](ScriptedKeySource& k) { k.key(KeyHome, ShiftHeld); }, KeyClr, 0, false},
      {"SHIFT held with RETURN", [](ScriptedKeySource& k) { k.key(KeyReturn, ShiftHeld); }, KeyShiftReturn, 0, false},
      {"Alt+letter", [](ScriptedKeySource& k) { k.grph('m'); }, 0, 'M', false},
      {"Alt+digit is the digit",
       [](ScriptedKeySource& k) {
         // Split in two because a hex escape takes every hex digit after it: "\x1b1" would be one
         // character out of range, not ESC and '1'.
         k.bytes(
             "\x1b"
             "1");
       },
       keyForChar('1'), 0, false},
      {"F12 and no key yet", [](ScriptedKeySource& k) { k.key(KeyGrph); }, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearKeyLatches();
    c.script(keys);
    const CommandKey k = takeCommandKey(style, normal, shifted);
    EXPECT_EQ(k.code, c.code);
    EXPECT_EQ(k.grphLetter, c.grphLetter);
    EXPECT_EQ(k.grphList, c.grphList);
    EXPECT_EQ(keys.remaining(), 0u);
  }
}

// The labels shown while the loop waits: the SHIFT set from TAB until the
// key it shifts; keys typed ahead all come, in order.
TEST_F(CommandKeyTest, LabelsWhileWaitingAndKeysTypedAhead) {
  std::vector<std::string> labels;
  // This replaces the fixture's hook, so `shown` is not updated in this test.
  display.onPresent = [&](const HeadlessDisplay& d) { labels.push_back(d.row(24)); };
  keys.keys({KeyTab, KeyF1});
  EXPECT_EQ(takeCommandKey(style, normal, shifted).code, KeyShiftF1);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.back(), "    shifted labels");
  EXPECT_EQ(rowNow(24), "    normal labels");  // the latch used up, the hook redrew

  // Equal keys are not merged: the two DOWNs answer two calls, and DEL is left for the third.
  keys.typeAhead({KeyDown, KeyDown, KeyDel});
  EXPECT_EQ(takeCommandKey(style, normal, shifted).code, KeyDown);
  EXPECT_EQ(takeCommandKey(style, normal, shifted).code, KeyDown);
  EXPECT_EQ(takeCommandKey(style, normal, shifted).code, KeyDel);
}

}  // namespace
}  // namespace kiro::test

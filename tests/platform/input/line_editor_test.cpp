/*
 * Runs editLine on a headless display with scripted keys and checks what the edit leaves behind:
 * the Shift JIS buffer, the field's cells, the cursor, the beeps and the exit keys reported. Keys
 * are queued before editLine is called, so a call runs to its end on them. The insert mode, the
 * enabled exit keys, the screen and the key queue are shared state, which is why the main table's
 * loop sets or empties them for every row. Separate tests cover attributes and cursor shape, the
 * cutting of long text, and fields that scroll.
 */
#include "platform/input/line_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/screen/sjis_unicode.h"

namespace kiro {
namespace {

constexpr int fieldRow = 5;
constexpr int fieldColumn = 10;
constexpr std::uint8_t fieldAttr = 0x01;

// Width and cursor count cells, and a Shift JIS byte takes one cell: 日本 is four bytes and leaves
// the cursor at 4. In these unscrolled fields the cursor column therefore equals the byte offset
// in the buffer.
struct LineCase {
  const char* name;
  const char* initial;  // Shift JIS
  int width;
  CursorStart start;
  bool insert;
  std::vector<ExitKey> enabled;
  std::function<void(ScriptedKeySource&)> script;
  const char* buffer;  // Shift JIS after the edit
  int cursor;          // cursor column in the field at the end
  int beeps;
  EditResult result = EditResult::Accepted;
  // RETURN sets no flag in the exit table after a line edit, so rows that end with it leave this
  // empty and the test expects an empty table.
  std::vector<ExitKey> pressed = {};
};

using K = ScriptedKeySource;
const auto End = CursorStart::AtEnd;
const auto Empty = CursorStart::Empty;
const bool Ins = true, Ovr = false;

// Text that does not fit is refused whole, with one beep: abcd in a field of 5 has one byte free,
// so 漢 is dropped and the e after it still goes in. Overwriting replaces one character, not one
// byte: 漢 over the a of abc gives four bytes, which fits 10 cells but beeps in a field of 3. ESC,
// when not enabled, returns the cursor to its start, 0 for Empty and 3 for AtEnd on abc. Literals
// are split after a hex escape where the next letter would be read as another hex digit.
const LineCase lineCases[] = {
    {"ascii", "", 10, Empty, Ins, {}, [](K& k) { k.text("abc\r"); }, "abc", 3, 0},
    {"japanese typed as UTF-8", "", 10, Empty, Ins, {}, [](K& k) { k.text("日本\r"); }, "\x93\xfa\x96\x7b", 4, 0},
    {"half-width katakana", "", 10, Empty, Ins, {}, [](K& k) { k.text("\xef\xbd\xb1\r"); }, "\xb1", 1, 0},
    {"no Shift JIS form", "", 10, Empty, Ins, {}, [](K& k) { k.text("\xf0\x9f\x98\x80" "a\r"); }, "a", 1, 1},
    {"kanji with one byte free", "abcd", 5, End, Ins, {}, [](K& k) { k.text("漢\r"); }, "abcd", 4, 1},
    {"ascii fills the last byte", "abcd", 5, End, Ins, {}, [](K& k) { k.text("漢e\r"); }, "abcde", 5, 1},
    {"full field", "abcde", 5, End, Ins, {}, [](K& k) { k.text("f\r"); }, "abcde", 5, 1},
    {"insert in the middle", "ac", 10, End, Ins, {}, [](K& k) { k.key(KeyLeft).text("漢\r"); }, "a\x8a\xbf" "c", 3, 0},
    {"LEFT over a kanji", "a\x8a\xbf", 10, End, Ins, {},
     [](K& k) { k.key(KeyLeft); k.key(KeyLeft).key(KeyLeft).text("\r"); }, "a\x8a\xbf", 0, 1},
    {"RIGHT over a kanji, beep at the end", "\x8a\xbf" "a", 10, Empty, Ins, {},
     [](K& k) { k.key(KeyRight).key(KeyRight).key(KeyRight).text("\r"); }, "\x8a\xbf" "a", 3, 1},
    {"BS after a kanji", "a\x8a\xbf", 10, End, Ins, {}, [](K& k) { k.key(KeyBs).text("\r"); }, "a", 1, 0},
    {"BS from the terminal (7Fh)", "ab", 10, End, Ins, {}, [](K& k) { k.bytes("\x7f\r"); }, "a", 1, 0},
    {"BS at the start", "ab", 10, Empty, Ins, {}, [](K& k) { k.key(KeyBs).text("\r"); }, "ab", 0, 1},
    {"DEL on a kanji", "\x8a\xbf" "a", 10, Empty, Ins, {}, [](K& k) { k.key(KeyDel).text("\r"); }, "a", 0, 0},
    {"DEL at the end", "ab", 10, End, Ins, {}, [](K& k) { k.key(KeyDel).text("\r"); }, "ab", 2, 0},
    {"CTRL+G deletes", "ab", 10, Empty, Ins, {}, [](K& k) { k.ctrl('g').text("\r"); }, "b", 0, 0},
    {"CTRL+K", "abcdef", 10, End, Ins, {},
     [](K& k) { k.keys({KeyLeft, KeyLeft, KeyLeft}).ctrl('k').text("x\r"); }, "abcx", 4, 0},
    {"CLR erases the field", "abc", 10, End, Ins, {}, [](K& k) { k.key(KeyClr).text("x\r"); }, "x", 1, 0},
    {"End is CLR", "abc", 10, End, Ins, {}, [](K& k) { k.bytes("\x1b[F").text("x\r"); }, "x", 1, 0},
    {"CTRL+Y is CLR", "abc", 10, End, Ins, {}, [](K& k) { k.ctrl('y').text("\r"); }, "", 0, 0},
    {"HOME and CTRL+F", "abc", 10, End, Ins, {},
     [](K& k) { k.key(KeyHome).text("x").ctrl('f').text("y\r"); }, "xabcy", 5, 0},
    {"CTRL+A, CTRL+D, CTRL+S", "abc", 10, End, Ins, {},
     [](K& k) { k.ctrl('a').ctrl('d').ctrl('d').ctrl('s').text("x\r"); }, "axbc", 2, 0},
    {"CTRL+LEFT and CTRL+RIGHT", "abc", 10, End, Ins, {},
     [](K& k) { k.bytes("\x1b[1;5D").text("x").bytes("\x1b[1;5C").text("y\r"); }, "xabcy", 5, 0},
    {"TAB, SHIFT+f1 and CTRL+C are ignored", "a", 10, End, Ins, {},
     [](K& k) { k.key(KeyTab).key(KeyShiftF1).ctrl('c').ctrl('r').text("\r"); }, "a", 1, 0},
    {"overwrite", "abc", 10, Empty, Ovr, {}, [](K& k) { k.text("xy\r"); }, "xyc", 2, 0},
    {"overwrite appends at the end", "ab", 10, End, Ovr, {}, [](K& k) { k.text("c\r"); }, "abc", 3, 0},
    {"overwrite kanji over a single byte", "abc", 10, Empty, Ovr, {}, [](K& k) { k.text("漢\r"); },
     "\x8a\xbf" "bc", 2, 0},
    {"overwrite kanji over a kanji", "\x8a\xbf" "b", 10, Empty, Ovr, {}, [](K& k) { k.text("字\r"); },
     "\x8e\x9a" "b", 2, 0},
    {"overwrite single byte over a kanji", "\x8a\xbf" "b", 10, Empty, Ovr, {}, [](K& k) { k.text("x\r"); },
     "xb", 1, 0},
    {"overwrite at the end of the field", "abc", 3, End, Ovr, {}, [](K& k) { k.text("d\r"); }, "abc", 3, 1},
    {"overwrite kanji on the last cell", "abc", 3, End, Ovr, {}, [](K& k) { k.key(KeyLeft).text("漢\r"); },
     "abc", 2, 1},
    {"overwrite kanji over a single byte, field full", "abc", 3, Empty, Ovr, {}, [](K& k) { k.text("漢\r"); },
     "abc", 0, 1},
    {"INS switches to overwrite", "abc", 10, Empty, Ins, {}, [](K& k) { k.key(KeyIns).text("x\r"); }, "xbc", 1, 0},
    {"CTRL+V switches to insert", "abc", 10, Empty, Ovr, {}, [](K& k) { k.ctrl('v').text("x\r"); }, "xabc", 1, 0},
    {"ESC not enabled: back to the start", "abc", 10, Empty, Ins, {},
     [](K& k) { k.text("x").key(KeyEsc).text("\r"); }, "xabc", 0, 0},
    {"ESC not enabled: back to the end", "abc", 10, End, Ins, {},
     [](K& k) { k.keys({KeyLeft, KeyLeft, KeyEsc}).text("\r"); }, "abc", 3, 0},
    {"ESC enabled", "abc", 10, End, Ins, {ExitKey::Esc}, [](K& k) { k.text("d").key(KeyEsc); }, "abcd", 4, 0,
     EditResult::Left, {ExitKey::Esc}},
    {"UP enabled", "a", 10, End, Ins, {ExitKey::Up, ExitKey::Down},
     [](K& k) { k.keys({KeyRollUp, KeyLeft, KeyUp}); }, "a", 0, 0, EditResult::Left, {ExitKey::Up}},
    {"CTRL+X is DOWN", "a", 10, End, Ins, {ExitKey::Down}, [](K& k) { k.ctrl('x'); }, "a", 1, 0,
     EditResult::Left, {ExitKey::Down}},
    {"UP not enabled", "a", 10, End, Ins, {ExitKey::Down}, [](K& k) { k.key(KeyUp).ctrl('e').ctrl('m'); }, "a", 1,
     0},
    {"CTRL+C is ROLL UP", "a", 10, End, Ins, {ExitKey::RollUp}, [](K& k) { k.ctrl('r').ctrl('c'); }, "a", 1, 0,
     EditResult::Left, {ExitKey::RollUp}},
    {"CTRL+R is ROLL DOWN", "a", 10, End, Ins, {ExitKey::RollDown}, [](K& k) { k.ctrl('c').ctrl('r'); }, "a", 1, 0,
     EditResult::Left, {ExitKey::RollDown}},
    {"f10 enabled, f9 not", "", 10, Empty, Ins, {ExitKey::F10}, [](K& k) { k.keys({KeyF9, KeyF10}); }, "", 0, 0,
     EditResult::Left, {ExitKey::F10}},
    {"F11 is HELP", "", 10, Empty, Ins, {ExitKey::Help}, [](K& k) { k.bytes("\x1b[23~"); }, "", 0, 0,
     EditResult::Left, {ExitKey::Help}},
    {"SHIFT+RETURN accepts", "a", 10, End, Ins, {}, [](K& k) { k.bytes("\x1b\r"); }, "a", 1, 0},
};

using LineEditorTest = InputTest;

TEST_F(LineEditorTest, EditsAsTheKeysSay) {
  for (const LineCase& c : lineCases) {
    SCOPED_TRACE(c.name);
    textScreen().clearScreen();
    char buffer[64] = {};
    std::strcpy(buffer, c.initial);
    textScreen().putText(fieldRow, fieldColumn, fieldAttr, buffer);
    // INS changes this mode and leaves it changed after the edit, so without this line a row would
    // inherit the mode of the one before it.
    insertMode() = c.insert;
    // Flags from the previous row have to go first: an UP left enabled would end the "UP not
    // enabled" row with Left instead of letting CTRL+M accept it.
    exitEnabled().clear();
    for (ExitKey k : c.enabled) exitEnabled()[k] = 1;
    c.script(keys);
    int beeps = display.beepCount();

    EditResult r = editLine(EditField{fieldRow, fieldColumn, fieldAttr, static_cast<std::uint16_t>(c.width)},
                            buffer, 0, c.start);

    EXPECT_EQ(r, c.result);
    EXPECT_EQ(std::string(buffer), std::string(c.buffer));
    EXPECT_EQ(display.beepCount() - beeps, c.beeps);
    EXPECT_EQ(textScreen().cursor().column, fieldColumn + c.cursor);
    EXPECT_FALSE(textScreen().cursor().visible);
    display.capture();
    // Bytes and cells match in Shift JIS but not in UTF-8, so the padding is counted on the Shift
    // JIS text: 日本 in 10 cells gives 10 - 4 = 6 blanks. A row's expected text must not be longer
    // than its field, as the unsigned subtraction would wrap.
    std::string shown = sjisToUtf8(c.buffer) + std::string(c.width - std::strlen(c.buffer), ' ');
    EXPECT_EQ(display.text(fieldRow, fieldColumn, c.width), shown);
    ExitKeyTable pressed;
    for (ExitKey k : c.pressed) pressed[k] = 1;
    EXPECT_EQ(exitPressed().keys, pressed.keys);
    // A key left here means the edit ended too early. The queue is then emptied so that the next
    // row does not start with it.
    EXPECT_EQ(keys.remaining(), 0u) << "keys left over";
    while (keys.remaining()) keys.pop();
  }
}

TEST_F(LineEditorTest, FieldAttributesAndCursorShape) {
  std::vector<CursorState> shapes;
  // Frames with an unchanged cursor form are skipped, so the list holds one entry per change of
  // form however often the screen is presented.
  display.onPresent = [&](const HeadlessDisplay& d) {
    if (shapes.empty() || shapes.back().form != d.cursor().form) shapes.push_back(d.cursor());
  };
  char buffer[11] = "ab";
  textScreen().putText(fieldRow, fieldColumn, 0xE1, buffer);
  // Starting in insert mode, three INS presses give underline, block, underline, block: four
  // entries, with overwrite left on because the number of presses is odd.
  keys.key(KeyIns).key(KeyIns).key(KeyIns).key(KeyReturn);
  EXPECT_EQ(editLine(EditField{fieldRow, fieldColumn, 0x41, 10}, buffer, 1, CursorStart::AtEnd),
            EditResult::Accepted);
  display.capture();
  // The field's attribute covers all ten cells, 10 to 19, including the blanks after ab, and
  // replaces the E1 drawn there before.
  EXPECT_EQ(display.attrSpans(fieldRow), "E1*10 41*10 E1*60");
  ASSERT_EQ(shapes.size(), 4u);
  EXPECT_TRUE(shapes[0].visible);
  EXPECT_EQ(shapes[0].form, CursorForm::Underline);
  EXPECT_EQ(shapes[1].form, CursorForm::Block);
  EXPECT_EQ(shapes[0].blink, CursorBlink::Normal);
  EXPECT_EQ(shapes[0].column, fieldColumn + 2);
  // The mode is kept for the next edit.
  EXPECT_FALSE(insertMode());
  // Overwrite is still on, so x replaces the a; in insert mode the result would be xab.
  keys.text("x\r");
  editLine(EditField{fieldRow, fieldColumn, 0x41, 10}, buffer, 0, CursorStart::Empty);
  EXPECT_STREQ(buffer, "xb");
}

TEST_F(LineEditorTest, TooLongTextIsCutToTheField) {
  // The field allows four bytes, and the fourth is the first half of 漢. The cut therefore falls
  // after abc, one byte short, so that no half character stays.
  char buffer[16] = "abc\x8a\xbf" "def";
  keys.key(KeyReturn);
  editLine(EditField{fieldRow, fieldColumn, fieldAttr, 4}, buffer, 0, CursorStart::AtEnd);
  EXPECT_STREQ(buffer, "abc");
}

// A field of 8 cells holding up to 24 bytes: the text scrolls so that the
// cursor always stands on one of the field's cells, by whole characters.
TEST_F(LineEditorTest, ScrollingFieldKeepsTheCursorInView) {
  struct ScrollCase {
    const char* name;
    const char* initial;  // Shift JIS
    CursorStart start;
    std::function<void(ScriptedKeySource&)> script;
    const char* buffer;  // Shift JIS after the edit
    const char* shown;   // UTF-8, the field's 8 cells at the end
    // Counted from the field's first cell, so in scrolled text it is not the byte offset: 12 bytes
    // with the cursor at their end give 7 here.
    int cursor;          // cursor column in the field at the end
    int beeps;
  };
  // The cursor behind the last character needs a cell of its own, so 12 letters in 8 cells show
  // from byte 5: fghijkl, a blank, cursor 7. Seven LEFTs then reach the first cell, and the eighth
  // moves the view to byte 4, giving efghijkl. At the right edge 漢 would need cells 7 and 8, so
  // cell 7 stays blank. With 23 of 24 bytes used, x fits while y and z beep.
  const ScrollCase cases[] = {
      {"long text opens on its end", "abcdefghijkl", End, [](K& k) { k.text("\r"); }, "abcdefghijkl", "fghijkl ",
       7, 0},
      {"typing past the field scrolls", "abcdef", End, [](K& k) { k.text("ghij\r"); }, "abcdefghij", "defghij ", 7,
       0},
      {"HOME shows the start", "abcdefghijkl", End, [](K& k) { k.key(KeyHome).text("\r"); }, "abcdefghijkl",
       "abcdefgh", 0, 0},
      {"LEFT past the first cell scrolls back", "abcdefghijkl", End,
       [](K& k) { k.keys({KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft, KeyLeft}).text("\r"); },
       "abcdefghijkl", "efghijkl", 0, 0},
      {"a kanji is never cut at the left edge", "a\x8a\xbf" "bcdefgh", End, [](K& k) { k.text("\r"); },
       "a\x8a\xbf" "bcdefgh", "bcdefgh ", 7, 0},
      {"a kanji is never cut at the right edge", "abcdefg\x8a\xbf" "h", End, [](K& k) { k.key(KeyHome).text("\r"); },
       "abcdefg\x8a\xbf" "h", "abcdefg ", 0, 0},
      {"BS brings the text back into the field", "abcdefghijkl", End,
       [](K& k) { k.keys({KeyBs, KeyBs, KeyBs, KeyBs, KeyBs, KeyBs}).text("\r"); }, "abcdef", "abcdef  ", 6, 0},
      {"the capacity, not the field, limits the text", "abcdefghijklmnopqrstuvw", End,
       [](K& k) { k.text("xyz\r"); }, "abcdefghijklmnopqrstuvwx", "rstuvwx ", 7, 2},
      {"CLR starts again at the first cell", "abcdefghijkl", End, [](K& k) { k.key(KeyClr).text("x\r"); }, "x",
       "x       ", 1, 0},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    textScreen().clearScreen();
    char buffer[25] = {};
    std::strcpy(buffer, c.initial);
    insertMode() = true;
    c.script(keys);
    int beeps = display.beepCount();
    EditField field{fieldRow, fieldColumn, fieldAttr, 8};
    // Without this, as in the tests above, the width limits the text; with it the width is only
    // the visible part.
    field.capacity = 24;

    EXPECT_EQ(editLine(field, buffer, 0, c.start), EditResult::Accepted);

    EXPECT_EQ(std::string(buffer), std::string(c.buffer));
    EXPECT_EQ(display.beepCount() - beeps, c.beeps);
    EXPECT_EQ(textScreen().cursor().column, fieldColumn + c.cursor);
    display.capture();
    EXPECT_EQ(display.text(fieldRow, fieldColumn, 8), c.shown);
    // The second half of a kanji starting in the field's last cell would land here.
    EXPECT_EQ(display.text(fieldRow, fieldColumn + 8, 2), "  ") << "nothing drawn past the field";
    while (keys.remaining()) keys.pop();
  }
}

}  // namespace
}  // namespace kiro

/*
 * Runs editNumber over a table of key scripts and checks the number it stores, the cells it
 * leaves, the beeps and the exit keys reported. The old value is not passed as a number: the test
 * draws it right-aligned on the screen, and the editor takes it from those cells when nothing is
 * typed. Each row sets the screen and the exit keys afresh because both are shared between calls.
 * A second test looks at the cursor in the frames presented during an edit.
 */
#include "platform/input/number_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input_fixture.h"

namespace kiro {
namespace {

constexpr int fieldRow = 7;
// A number field is given by its rightmost cell and grows to the left: width 3 covers columns 18
// to 20.
constexpr int lastColumn = 20;
constexpr std::uint8_t fieldAttr = 0x01;
// Put in the result before each edit; finding it there afterwards shows that the edit stored
// nothing, as when an enabled ESC leaves the field.
constexpr std::uint32_t untouched = 77;

struct NumberCase {
  const char* name;
  int width;
  std::uint8_t type;
  const char* shown;  // drawn by the caller before the edit
  std::vector<ExitKey> enabled;
  std::function<void(ScriptedKeySource&)> script;
  EditResult result;
  std::uint32_t value;
  // The fraction scaled to two digits, so 3.5 gives 50 and 3.05 gives 5.
  int hundredths;
  int beeps;
  std::vector<ExitKey> pressed;
  const char* shownAfter;  // the field's cells at the end, blanks kept
};

using K = ScriptedKeySource;
const auto Acc = EditResult::Accepted;
const auto Left = EditResult::Left;
// RETURN is reported as a pressed key here without being enabled, unlike in a line edit, where the
// table stays empty.
const std::vector<ExitKey> ret = {ExitKey::Return};

// The range is checked at RETURN, not while typing: 256 in an 8-bit field beeps, loses its last
// digit and stays open with 25, so a following 1 makes 251. With 4294967296.5 the fraction goes as
// well, leaving 429496729. A digit that finds no free cell beeps at once, so 123 in two cells
// gives 12. Negative numbers are stored in two's complement: -5 is FFFBh in a Number16 field but
// FFFFFFFBh in a Number16Wide one. A cleared field counts as 0.
const NumberCase numberCases[] = {
    {"typing replaces the value", 2, Number8, "12", {}, [](K& k) { k.text("5\r"); }, Acc, 5, 0, 0, ret, " 5"},
    {"RETURN alone keeps it", 2, Number8, "12", {}, [](K& k) { k.text("\r"); }, Acc, 12, 0, 0, ret, "12"},
    {"digits typed ahead of the field are its own", 2, Number8, "12", {},
     [](K& k) { k.typeAhead({keyForChar('4'), keyForChar('2'), KeyReturn}); }, Acc, 42, 0, 0, ret, "42"},
    {"UP after typing stores", 2, Number8, "12", {ExitKey::Up}, [](K& k) { k.text("7").key(KeyUp); }, Left, 7, 0,
     0, {ExitKey::Up}, " 7"},
    {"CTRL+E is UP", 2, Number8, "12", {ExitKey::Up}, [](K& k) { k.text("7").ctrl('e'); }, Left, 7, 0, 0,
     {ExitKey::Up}, " 7"},
    {"UP not enabled", 2, Number8, "12", {}, [](K& k) { k.text("7").key(KeyUp).ctrl('m'); }, Acc, 7, 0, 0, ret,
     " 7"},
    {"f10 enabled stores", 3, Number16, "1", {ExitKey::F10}, [](K& k) { k.text("8").key(KeyF10); }, Left, 8, 0, 0,
     {ExitKey::F10}, "  8"},
    {"ESC enabled stores nothing", 3, Number16, "1", {ExitKey::Esc}, [](K& k) { k.text("9\x1b"); }, Left,
     untouched, 0, 0, {ExitKey::Esc}, "  9"},
    {"ESC not enabled", 3, Number16, "1", {}, [](K& k) { k.text("9\x1b\r"); }, Acc, 9, 0, 0, ret, "  9"},
    {"fraction", 6, Number32Decimal, "0", {}, [](K& k) { k.text("3.5\r"); }, Acc, 3, 50, 0, ret, "   3.5"},
    {"second point ignored", 6, Number32Decimal, "0", {}, [](K& k) { k.text("3..5\r"); }, Acc, 3, 50, 0, ret,
     "   3.5"},
    {"third fraction digit ignored", 6, Number32Decimal, "0", {}, [](K& k) { k.text("3.051\r"); }, Acc, 3, 5, 0,
     ret, "  3.05"},
    {"point alone", 6, Number32Decimal, "0", {}, [](K& k) { k.text("12.\r"); }, Acc, 12, 0, 0, ret, "   12."},
    {"DEL of a fraction digit", 6, Number32Decimal, "0", {}, [](K& k) { k.text("1.2").key(KeyDel).text("7\r"); },
     Acc, 1, 70, 0, ret, "   1.7"},
    {"point only in type 5", 5, Number32, "0", {}, [](K& k) { k.text("3.5\r"); }, Acc, 35, 0, 0, ret, "   35"},
    {"minus, DEL, 5", 5, Number32, "0", {}, [](K& k) { k.text("-").key(KeyDel).text("5\r"); }, Acc, 5, 0, 0, ret,
     "    5"},
    {"minus", 5, Number32, "0", {}, [](K& k) { k.text("-5\r"); }, Acc, 0xFFFFFFFBu, 0, 0, ret, "   -5"},
    {"minus only first", 5, Number32, "0", {}, [](K& k) { k.text("5-\r"); }, Acc, 5, 0, 0, ret, "    5"},
    {"full field beeps", 2, Number8, "0", {}, [](K& k) { k.text("123\r"); }, Acc, 12, 0, 1, ret, "12"},
    {"DEL removes the last digit", 3, Number16, "0", {}, [](K& k) { k.text("56").key(KeyDel).text("\r"); }, Acc, 5,
     0, 0, ret, "  5"},
    {"DEL of the one digit clears", 3, Number16, "12", {}, [](K& k) { k.text("5").key(KeyDel).text("\r"); }, Acc,
     0, 0, 0, ret, "   "},
    {"HOME clears", 3, Number16, "12", {}, [](K& k) { k.key(KeyHome).text("\r"); }, Acc, 0, 0, 0, ret, "   "},
    {"HOME, then typing", 3, Number16, "12", {}, [](K& k) { k.key(KeyHome).text("4\r"); }, Acc, 4, 0, 0, ret,
     "  4"},
    {"letters and INS ignored", 3, Number16, "12", {}, [](K& k) { k.text("a").key(KeyIns).text("\r"); }, Acc, 12,
     0, 0, ret, " 12"},
    {"value shown with commas", 7, Number32, "1,234", {}, [](K& k) { k.text("\r"); }, Acc, 1234, 0, 0, ret,
     "  1,234"},
    {"8-bit limit", 3, Number8, "0", {}, [](K& k) { k.text("255\r"); }, Acc, 255, 0, 0, ret, "255"},
    {"8-bit overflow", 3, Number8, "0", {}, [](K& k) { k.text("300\r\r"); }, Acc, 30, 0, 1, ret, " 30"},
    {"8-bit overflow, then a digit that fits", 3, Number8, "0", {}, [](K& k) { k.text("256\r1\r"); }, Acc, 251, 0,
     1, ret, "251"},
    {"16-bit limit", 5, Number16, "0", {}, [](K& k) { k.text("65535\r"); }, Acc, 65535, 0, 0, ret, "65535"},
    {"16-bit overflow", 5, Number16, "0", {}, [](K& k) { k.text("65536\r\r"); }, Acc, 6553, 0, 1, ret, " 6553"},
    {"minus in a 16-bit field", 5, Number16, "0", {}, [](K& k) { k.text("-5\r"); }, Acc, 0xFFFBu, 0, 0, ret,
     "   -5"},
    {"minus in a wide 16-bit field keeps 32 bits", 5, Number16Wide, "0", {}, [](K& k) { k.text("-5\r"); }, Acc,
     0xFFFFFFFBu, 0, 0, ret, "   -5"},
    {"wide 16-bit overflow", 6, Number16Wide, "0", {}, [](K& k) { k.text("70000\r\r"); }, Acc, 7000, 0, 1, ret,
     "  7000"},
    {"32-bit limit", 10, Number32, "0", {}, [](K& k) { k.text("4294967295\r"); }, Acc, 4294967295u, 0, 0, ret,
     "4294967295"},
    {"32-bit overflow", 10, Number32, "0", {}, [](K& k) { k.text("4294967296\r\r"); }, Acc, 429496729, 0, 1, ret,
     " 429496729"},
    {"overflow before a fraction", 12, Number32Decimal, "0", {}, [](K& k) { k.text("4294967296.5\r\r"); }, Acc,
     429496729, 0, 1, ret, "   429496729"},
};

using NumberEditorTest = InputTest;

TEST_F(NumberEditorTest, EditsAsTheKeysSay) {
  for (const NumberCase& c : numberCases) {
    SCOPED_TRACE(c.name);
    textScreen().clearScreen();
    // Has to come before the edit: out starts as 77, so the 1234 expected for 1,234 can only come
    // from these cells.
    textScreen().putRightAligned(fieldRow, lastColumn, c.width, fieldAttr, c.shown);
    // An exit key left enabled by an earlier row could end this one too soon.
    exitEnabled().clear();
    for (ExitKey k : c.enabled) exitEnabled()[k] = 1;
    c.script(keys);
    int beeps = display.beepCount();
    NumberValue out{untouched, 0};

    EditResult r = editNumber(
        EditField{fieldRow, lastColumn, fieldAttr, static_cast<std::uint16_t>(c.width), c.type}, out);

    EXPECT_EQ(r, c.result);
    EXPECT_EQ(out.value, c.value);
    EXPECT_EQ(out.hundredths, c.hundredths);
    EXPECT_EQ(display.beepCount() - beeps, c.beeps);
    ExitKeyTable pressed;
    for (ExitKey k : c.pressed) pressed[k] = 1;
    EXPECT_EQ(exitPressed().keys, pressed.keys);
    display.capture();
    // The field's first cell is 20 - 3 + 1 = 18 for width 3. Blanks are compared too, which checks
    // the right alignment.
    EXPECT_EQ(display.text(fieldRow, lastColumn - c.width + 1, c.width), c.shownAfter);
    EXPECT_FALSE(textScreen().cursor().visible);
    EXPECT_EQ(keys.remaining(), 0u) << "keys left over";
    while (keys.remaining()) keys.pop();
  }
}

TEST_F(NumberEditorTest, UnderlineCursorOnTheLastCell) {
  CursorState seen;
  // Each frame overwrites the one before, so the checks see the final frame presented. Looking
  // after the call would not do, because the cursor is hidden by then.
  display.onPresent = [&](const HeadlessDisplay& d) { seen = d.cursor(); };
  textScreen().putRightAligned(fieldRow, lastColumn, 2, fieldAttr, "12");
  keys.key(KeyReturn);
  NumberValue out;
  editNumber(EditField{fieldRow, lastColumn, fieldAttr, 2, Number8}, out);
  EXPECT_TRUE(seen.visible);
  EXPECT_EQ(seen.form, CursorForm::Underline);
  EXPECT_EQ(seen.row, fieldRow);
  // On the last digit, not in the cell after it.
  EXPECT_EQ(seen.column, lastColumn);
}

}  // namespace
}  // namespace kiro

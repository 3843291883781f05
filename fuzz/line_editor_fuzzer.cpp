// Any bytes as what a user types into the line editor, decoded as the
// terminal's bytes are, in a field of any width and place, holding as much
// text as its cells or scrolling over more. Whatever the keys: the text
// stays within what the field holds and terminated inside the caller's
// buffer (which is exactly that + 1 bytes, so a write past it is caught),
// Shift JIS text typed into Shift JIS text stays whole characters, nothing
// on the screen outside the field changes, the cursor stays on the field's
// cells, and the edit ends as accepted with no exit key or as left by
// exactly one enabled exit key.
//
// Input: byte 0 the width (1 to 78), byte 1 the column, byte 2 the row and
// the mode (bit 0 insert, bit 1 cursor at the end of the initial text, bits
// 2 to 6 the exit keys ESC, UP and DOWN, HELP, f10, ROLL UP and ROLL DOWN
// enabled, bit 7 initial text taken as raw bytes rather than made whole
// characters), byte 3 the text the field holds beyond its width (bit 7: a
// scrolling field of width + the low bits), byte 4 the initial text's
// length, then the initial text, then the keys.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "base/sjis_text.h"
#include "fuzz_support.h"
#include "platform/input/edit_field.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_editor.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/display.h"
#include "platform/screen/text_screen.h"

using namespace kiro;

namespace {

// A display that shows nothing: the harness reads the text screen itself.
class NoDisplay : public Display {
 public:
  void present(const TextScreen&, const GraphicsPlane&) override {}
  void beep() override {}
};

bool isTrail(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// True when every lead byte of the NUL-terminated text has its trail byte.
bool wholeCharacters(const char* t) {
  for (std::size_t i = 0; t[i] != 0; ++i) {
    if (!isLeadByte(t[i])) continue;
    if (!isTrail(static_cast<std::uint8_t>(t[i + 1]))) return false;
    ++i;
  }
  return true;
}

struct Cells {
  std::vector<std::uint16_t> chars, attrs;
};

Cells snapshot() {
  Cells c;
  for (int r = 0; r < 25; ++r)
    for (int col = 0; col < 80; ++col) {
      c.chars.push_back(textScreen().characterAt(r, col));
      c.attrs.push_back(textScreen().attributeAt(r, col));
    }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  static NoDisplay screen;
  setDisplay(&screen);

  const int width = 1 + data[0] % 78;
  const int column = data[1] % (80 - width + 1);
  const int row = (data[2] >> 3) % 25;
  const std::uint8_t mode = data[2];
  const bool raw = (mode & 0x80) != 0;

  const int holds = (data[3] & 0x80) ? width + 1 + (data[3] & 0x7F) : width;
  const bool scrolls = holds > width;

  // The caller's buffer: exactly the room the editor is promised.
  std::unique_ptr<char[]> buffer(new char[holds + 1]);
  std::size_t initial = std::min<std::size_t>(data[4] % (holds + 1), size - 5);
  std::memcpy(buffer.get(), data + 5, initial);
  buffer[initial] = 0;
  for (std::size_t i = 0; i < initial; ++i) {
    if (buffer[i] == 0) buffer[i] = 'x';
    if (raw || !isLeadByte(buffer[i])) continue;
    if (i + 1 < initial && isTrail(static_cast<std::uint8_t>(buffer[i + 1])))
      ++i;
    else
      buffer[i] = 'x';
  }
  const std::string_view keysBytes(reinterpret_cast<const char*>(data) + 5 + initial, size - 5 - initial);

  textScreen().clearScreen();
  textScreen().putText(row, 0, 0x01, "left of the field, and the whole row behind it: never written");
  // A scrolling field draws its own text.
  if (!scrolls) textScreen().putText(row, column, 0x01, buffer.get());
  const Cells before = snapshot();

  ScriptedKeySource keys;
  keys.bytes(keysBytes).whenExhausted(KeyReturn);
  setKeySource(&keys);
  clearKeyLatches();
  insertMode() = (mode & 1) != 0;
  exitEnabled().clear();
  if (mode & 0x04) exitEnabled()[ExitKey::Esc] = 1;
  if (mode & 0x08) exitEnabled()[ExitKey::Up] = exitEnabled()[ExitKey::Down] = 1;
  if (mode & 0x10) exitEnabled()[ExitKey::Help] = 1;
  if (mode & 0x20) exitEnabled()[ExitKey::F10] = 1;
  if (mode & 0x40) exitEnabled()[ExitKey::RollUp] = exitEnabled()[ExitKey::RollDown] = 1;
  const ExitKeyTable enabled = exitEnabled();

  EditField field{static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column), 0x41,
                  static_cast<std::uint16_t>(width)};
  if (scrolls) field.capacity = static_cast<std::uint16_t>(holds);
  const EditResult result = editLine(field, buffer.get(), 0, (mode & 2) ? CursorStart::AtEnd : CursorStart::Empty);
  setKeySource(nullptr);

  FUZZ_CHECK(std::strlen(buffer.get()) <= static_cast<std::size_t>(holds));
  if (!raw) FUZZ_CHECK(wholeCharacters(buffer.get()));

  const Cells after = snapshot();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      if (r == row && c >= column && c < column + width) continue;
      const std::size_t i = static_cast<std::size_t>(r * 80 + c);
      FUZZ_CHECK(after.chars[i] == before.chars[i] && after.attrs[i] == before.attrs[i]);
    }
  const CursorState& cursor = textScreen().cursor();
  FUZZ_CHECK(!cursor.visible && cursor.row == row && cursor.column >= column &&
             cursor.column <= column + width - (scrolls ? 1 : 0));

  int pressed = 0;
  for (std::size_t k = 0; k < ExitKeyCount; ++k) {
    if (!exitPressed().keys[k]) continue;
    ++pressed;
    FUZZ_CHECK(enabled.keys[k]);
  }
  FUZZ_CHECK(pressed == (result == EditResult::Left ? 1 : 0));
  return 0;
}

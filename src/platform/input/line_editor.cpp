#include "platform/input/line_editor.h"

#include <cstring>

#include "base/sjis_text.h"
#include "platform/input/console_input.h"
#include "platform/input/input_method.h"
#include "platform/screen/text_screen.h"
#include "platform/sound/beep.h"

namespace kiro {

bool& insertMode() {
  static bool mode = true;
  return mode;
}

namespace {

// A trail byte, for moving the cursor: 40h..FCh except 7Fh after a lead byte.
bool isTrailByte(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

enum class Outcome { Continue, Accept, Leave, Restart };

class LineEditor {
 public:
  LineEditor(const EditField& f, char* buffer, CursorStart start)
      : f_(f), buf_(reinterpret_cast<std::uint8_t*>(buffer)), start_(start), screen_(textScreen()) {}

  EditResult run(int inputMode) {
    std::size_t len = std::strlen(reinterpret_cast<char*>(buf_));
    // The text can never be longer than the field holds; a longer one handed
    // in is cut at a character boundary rather than overrun the caller's
    // buffer.
    if (len > capacity()) buf_[fitText(std::string_view(reinterpret_cast<char*>(buf_), len), capacity())] = 0;
    screen_.setAttributes(f_.row, f_.column, f_.width, f_.attr);
    if (inputMode >= 1) inputMethodOn(inputMode - 1);
    exitPressed().clear();
    EditResult result;
    begin();
    for (;;) {
      Outcome o = step();
      if (o == Outcome::Restart) {
        begin();
        continue;
      }
      if (o == Outcome::Accept) {
        result = EditResult::Accepted;
        break;
      }
      if (o == Outcome::Leave) {
        result = EditResult::Left;
        break;
      }
    }
    if (inputMode >= 1) inputMethodOff();
    screen_.cursorOff();
    return result;
  }

 private:
  std::size_t length() const { return std::strlen(reinterpret_cast<const char*>(buf_)); }
  // The most bytes of text: the field's cells, or more for a scrolling field.
  std::size_t capacity() const { return f_.capacity > f_.width ? f_.capacity : f_.width; }
  bool scrolls() const { return f_.capacity > f_.width; }
  std::size_t freeSpace() const { return capacity() - length(); }

  // The cursor at the start or after the text, its shape by the input mode.
  // A scrolling field shows the part of the text around the cursor.
  void begin() {
    cursor_ = start_ == CursorStart::AtEnd ? length() : 0;
    view_ = 0;
    shape();
    if (scrolls()) {
      adjustView();
      drawText();
    }
    placeCursor();
  }
  void shape() {
    screen_.setCursorShape(CursorBlink::Normal, insertMode() ? CursorForm::Underline : CursorForm::Block);
  }
  void placeCursor() {
    if (scrolls() && adjustView()) drawText();
    screen_.setCursorPos(f_.row, f_.column + static_cast<int>(cursor_ - view_));
  }

  // A scrolling field keeps the cursor on one of its cells: the first byte
  // shown moves by whole characters until the cursor is in view, and back
  // while more of the text fits before it. True when it moved.
  bool adjustView() {
    const std::size_t last = f_.width - 1u;  // the cursor's rightmost cell
    const std::size_t before = view_;
    if (cursor_ < view_) view_ = cursor_;
    while (cursor_ - view_ > last) view_ += charBytesAt(view_);
    while (view_ > 0) {
      const std::size_t back = charStartBefore(view_);
      if (cursor_ - back > last || length() - back > last) break;
      view_ = back;
    }
    return view_ != before;
  }

  void drawText() {
    screen_.clearCells(f_.row, f_.column, f_.width, f_.attr);
    const std::string_view shown(reinterpret_cast<const char*>(buf_) + view_, length() - view_);
    screen_.putText(f_.row, f_.column, f_.attr, shown.substr(0, fitText(shown, f_.width)));
  }

  // After a change of the text; the first byte shown follows the cursor
  // before anything is drawn, since the bytes under it may have moved.
  void redraw() {
    if (scrolls()) adjustView();
    drawText();
    placeCursor();
  }

  // Bytes of the character at `pos`: 2 for a lead byte followed by its trail.
  std::size_t charBytesAt(std::size_t pos) const {
    return isLeadByte(buf_[pos]) && buf_[pos + 1] != 0 ? 2 : 1;
  }
  // Start of the character before `pos`, classifying bytes from the start.
  std::size_t charStartBefore(std::size_t pos) const {
    std::size_t i = 0, prev = 0;
    while (i < pos) {
      prev = i;
      i += isLeadByte(buf_[i]) && i + 1 < pos && isTrailByte(buf_[i + 1]) ? 2 : 1;
    }
    return prev;
  }

  void removeBytes(std::size_t pos, std::size_t n) {
    std::memmove(buf_ + pos, buf_ + pos + n, length() - pos - n + 1);
  }
  void insertBytes(std::size_t pos, const std::uint8_t* bytes, std::size_t n) {
    std::memmove(buf_ + pos + n, buf_ + pos, length() - pos + 1);
    std::memcpy(buf_ + pos, bytes, n);
  }

  Outcome exitIfEnabled(ExitKey k) {
    if (!exitEnabled()[k]) return Outcome::Continue;
    exitPressed()[k] = 1;
    return Outcome::Leave;
  }

  void left() {
    if (cursor_ == 0) {
      beep();
      return;
    }
    cursor_ = charStartBefore(cursor_);
    placeCursor();
  }
  void right() {
    if (cursor_ >= length() || cursor_ >= capacity()) {
      beep();
      return;
    }
    cursor_ += charBytesAt(cursor_);
    placeCursor();
  }
  void moveTo(std::size_t pos) {
    cursor_ = pos;
    placeCursor();
  }
  void del() {
    if (cursor_ >= length()) return;
    removeBytes(cursor_, charBytesAt(cursor_));
    redraw();
  }
  void backspace() {
    if (cursor_ == 0) {
      beep();
      return;
    }
    std::size_t from = charStartBefore(cursor_);
    removeBytes(from, cursor_ - from);
    cursor_ = from;
    redraw();
  }
  void toggleInsert() {
    insertMode() = !insertMode();
    shape();
    placeCursor();
  }
  Outcome clearField() {
    screen_.clearCells(f_.row, f_.column, f_.width, f_.attr);
    std::memset(buf_, 0, capacity());
    buf_[capacity()] = 0;
    return Outcome::Restart;
  }

  Outcome special(std::uint8_t code) {
    switch (code) {
      case ScanRollUp: return exitIfEnabled(ExitKey::RollUp);
      case ScanRollDown: return exitIfEnabled(ExitKey::RollDown);
      case ScanIns: toggleInsert(); break;
      case ScanDel: del(); break;
      case ScanUp: return exitIfEnabled(ExitKey::Up);
      case ScanLeft: left(); break;
      case ScanRight: right(); break;
      case ScanDown: return exitIfEnabled(ExitKey::Down);
      case ScanHome: moveTo(0); break;
      case ScanHelp: return exitIfEnabled(ExitKey::Help);
      case ScanClr: return clearField();
      default:
        if (code >= ScanF1 && code < ScanF1 + 10)
          return exitIfEnabled(static_cast<ExitKey>(static_cast<int>(ExitKey::F1) + code - ScanF1));
        break;  // SHIFT+f1..f10 and the rest
    }
    return Outcome::Continue;
  }

  Outcome control(std::uint8_t c) {
    switch (c) {
      case 0x01: moveTo(0); break;                    // CTRL+A
      // CTRL+C and CTRL+R are the ROLL keys, as everywhere keys are waited
      // for; no screen enables them, so they are ignored in practice.
      case 0x03: return exitIfEnabled(ExitKey::RollUp);    // CTRL+C
      case 0x12: return exitIfEnabled(ExitKey::RollDown);  // CTRL+R
      case 0x04: right(); break;                      // CTRL+D
      case 0x05: return exitIfEnabled(ExitKey::Up);   // CTRL+E
      case 0x06: moveTo(length()); break;             // CTRL+F
      case 0x07: del(); break;                        // CTRL+G
      case 0x08: backspace(); break;                  // CTRL+H, BS
      case 0x0B:                                      // CTRL+K
        buf_[cursor_] = 0;
        redraw();
        break;
      case 0x0D: return Outcome::Accept;
      case 0x13: left(); break;                       // CTRL+S
      case 0x16: toggleInsert(); break;               // CTRL+V
      case 0x18: return exitIfEnabled(ExitKey::Down);  // CTRL+X
      case 0x19: return clearField();                 // CTRL+Y
      case 0x1B:
        if (exitEnabled()[ExitKey::Esc]) {
          exitPressed()[ExitKey::Esc] = 1;
          return Outcome::Leave;
        }
        redraw();
        return Outcome::Restart;
      default: break;  // the other control characters, 1Ch..1Fh
    }
    return Outcome::Continue;
  }

  void doubleByte(std::uint8_t lead, std::uint8_t trail) {
    const std::uint8_t pair[2] = {lead, trail};
    std::size_t len = length();
    if (insertMode()) {
      if (freeSpace() < 2) return beep();
      insertBytes(cursor_, pair, 2);
    } else if (cursor_ >= capacity()) {
      return beep();
    } else if (cursor_ < len && charBytesAt(cursor_) == 2) {
      std::memcpy(buf_ + cursor_, pair, 2);
    } else if (cursor_ < len) {
      // Over a single byte the pair takes its place and one byte more.
      if (cursor_ + 2 > capacity() || freeSpace() < 1) return beep();
      insertBytes(cursor_, pair, 1);
      buf_[cursor_ + 1] = trail;
    } else {
      if (freeSpace() < 2) return beep();
      insertBytes(cursor_, pair, 2);
    }
    cursor_ += 2;
    redraw();
  }

  void singleByte(std::uint8_t b) {
    std::size_t len = length();
    if (insertMode()) {
      if (freeSpace() < 1) return beep();
      insertBytes(cursor_, &b, 1);
    } else if (cursor_ >= capacity()) {
      return beep();
    } else if (cursor_ < len && charBytesAt(cursor_) == 2) {
      buf_[cursor_] = b;
      removeBytes(cursor_ + 1, 1);
    } else if (cursor_ < len) {
      buf_[cursor_] = b;
    } else {
      if (freeSpace() < 1) return beep();
      insertBytes(cursor_, &b, 1);
    }
    cursor_ += 1;
    redraw();
  }

  Outcome step() {
    if (std::optional<KeyCode> arrow = input_.takeCtrlArrow()) {
      moveTo(*arrow == KeyLeft ? 0 : length());
      return Outcome::Continue;
    }
    std::optional<std::uint8_t> byte = input_.readNoWait();
    if (!byte) return Outcome::Continue;
    std::uint8_t b = *byte;
    if (b == 0x09) return Outcome::Continue;
    if (b == 0x0D) return Outcome::Accept;
    if (b == 0xFF) return special(input_.readWaiting());
    if (b <= 0x1B) return control(b);
    if (b < 0x20) return Outcome::Continue;
    if (isLeadByte(b)) {
      doubleByte(b, input_.readWaiting());
      return Outcome::Continue;
    }
    singleByte(b);
    return Outcome::Continue;
  }

  EditField f_;
  std::uint8_t* buf_;
  CursorStart start_;
  TextScreen& screen_;
  ConsoleInput input_;
  std::size_t cursor_ = 0;
  std::size_t view_ = 0;  // first byte shown in the field; 0 unless it scrolls
};

}  // namespace

EditResult editLine(const EditField& field, char* buffer, int inputMode, CursorStart start) {
  LineEditor editor(field, buffer, start);
  return editor.run(inputMode);
}

}  // namespace kiro

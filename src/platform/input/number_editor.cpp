#include "platform/input/number_editor.h"

#include <string>

#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"
#include "platform/sound/beep.h"

namespace kiro {

namespace {

// The largest value each field type holds. The PC-98 program only checked
// for a carry out of 16 bits for types 1 to 3 and then kept the low byte of
// an 8-bit field, so 300 came back as 44; here every type refuses a digit
// that would take it past what it can store.
std::uint32_t limitFor(std::uint8_t type) {
  switch (type) {
    case Number8: return 0xFF;
    case Number16:
    case Number16Wide: return 0xFFFF;
    default: return 0xFFFFFFFF;
  }
}

// What the destination holds: type 3 has the 16-bit limit but a 32-bit
// destination, so a negated value keeps all 32 bits there.
std::uint32_t cutToType(std::uint32_t v, std::uint8_t type) {
  switch (type) {
    case Number8: return v & 0xFF;
    case Number16: return v & 0xFFFF;
    default: return v;
  }
}

class NumberEditor {
 public:
  explicit NumberEditor(const EditField& f) : f_(f), screen_(textScreen()) {}

  EditResult run(NumberValue& out) {
    exitPressed().clear();
    start();
    for (;;) {
      KeyCode k = waitKey();
      std::uint8_t ch = charCode(k);
      std::uint8_t scan = scanCode(k);
      if (ch == 0x0D) {
        exitPressed()[ExitKey::Return] = 1;
        if (finish(out)) return EditResult::Accepted;
        exitPressed()[ExitKey::Return] = 0;
        continue;
      }
      if (ch == 0x1B && scan == ScanEsc) {
        if (!exitEnabled()[ExitKey::Esc]) continue;
        exitPressed()[ExitKey::Esc] = 1;
        screen_.cursorOff();
        return EditResult::Left;
      }
      if (scan == ScanHome) {
        home();
        continue;
      }
      if (scan == ScanDel) {
        del();
        continue;
      }
      if (std::optional<ExitKey> e = exitKeyFor(k); e && *e != ExitKey::Esc) {
        if (!exitEnabled()[*e]) continue;
        exitPressed()[*e] = 1;
        if (finish(out)) return EditResult::Left;
        exitPressed()[*e] = 0;
        continue;
      }
      if (scan == ScanText || ch < 0x20) continue;
      typed(ch);
    }
  }

 private:
  // The value shown becomes the work buffer; cursor and buffer reset.
  void start() {
    work_.clear();
    minus_ = false;
    fraction_ = 0;
    replaced_ = false;
    for (int i = f_.width - 1; i >= 0; --i) {
      if (f_.column - i < 0) continue;
      std::uint16_t w = screen_.characterAt(f_.row, f_.column - i);
      if ((w & 0xFF) != 0) work_.push_back(static_cast<char>(w & 0xFF));
    }
    screen_.setCursorPos(f_.row, f_.column);
    screen_.setCursorShape(CursorBlink::Normal, CursorForm::Underline);
    // Keys typed ahead stay: digits typed while a form moves into the field
    // belong to it (only questions and notices drop what was typed before).
  }

  void redraw() { screen_.putRightAligned(f_.row, f_.column, f_.width, f_.attr, work_); }

  void home() {
    int from = f_.column - f_.width;
    screen_.clearCells(f_.row, from < 0 ? 0 : from, f_.width + 2 + (from < 0 ? from : 0), f_.attr);
    start();
  }

  void del() {
    if (!replaced_ || work_.size() < 2) return home();
    if (fraction_ > 0) --fraction_;
    work_.pop_back();
    redraw();
  }

  void typed(std::uint8_t ch) {
    bool first = !replaced_ || work_.empty();
    if (ch == '-') {
      if (!first) return;
      begin();
      minus_ = true;
    } else if (ch == '.') {
      if (f_.type != Number32Decimal || fraction_ != 0) return;
      if (replaced_ && work_.size() >= f_.width) return;
      begin();
      if (work_.size() >= f_.width) return;
      fraction_ = 1;
    } else if (ch >= '0' && ch <= '9') {
      if (fraction_ == 3) return;
      if (replaced_ && work_.size() >= f_.width) return beep();
      begin();
      if (work_.size() >= f_.width) return beep();
      if (fraction_ > 0) ++fraction_;
    } else {
      return;
    }
    work_.push_back(static_cast<char>(ch));
    redraw();
  }

  // The first character typed replaces the value shown.
  void begin() {
    if (replaced_) return;
    replaced_ = true;
    work_.clear();
  }

  // Converts the work buffer and stores it; false when a digit overflowed
  // (it has been taken back with a beep and editing goes on).
  bool finish(NumberValue& out) {
    std::uint32_t limit = limitFor(f_.type);
    std::uint64_t value = 0;
    int hundredths = 0;
    int afterPoint = -1;
    bool negative = minus_;
    for (std::size_t i = 0; i < work_.size(); ++i) {
      char c = work_[i];
      if (c == '-') {
        negative = true;
        continue;
      }
      if (c == '.') {
        afterPoint = 0;
        continue;
      }
      if (c < '0' || c > '9') continue;  // the commas of a value shown with them
      int d = c - '0';
      if (afterPoint >= 0) {
        if (afterPoint == 0) hundredths += d * 10;
        if (afterPoint == 1) hundredths += d;
        ++afterPoint;
        continue;
      }
      std::uint64_t next = value * 10 + static_cast<std::uint64_t>(d);
      if (next > limit) {
        work_.resize(i);
        replaced_ = true;
        fraction_ = 0;
        beep();
        redraw();
        return false;
      }
      value = next;
    }
    std::uint32_t v = static_cast<std::uint32_t>(value);
    if (negative) v = 0u - v;
    out.value = cutToType(v, f_.type);
    if (f_.type == Number32Decimal) out.hundredths = static_cast<std::uint8_t>(hundredths);
    screen_.cursorOff();
    return true;
  }

  EditField f_;
  TextScreen& screen_;
  std::string work_;
  bool minus_ = false;
  int fraction_ = 0;  // 0 no point, 1 point typed, 2 and 3 one or two digits after it
  bool replaced_ = false;
};

}  // namespace

EditResult editNumber(const EditField& field, NumberValue& out) {
  NumberEditor editor(field);
  return editor.run(out);
}

}  // namespace kiro

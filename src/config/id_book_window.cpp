#include "config/id_book_window.h"

#include <cstring>
#include <string_view>

#include "config/config_texts.h"
#include "config/form_frame.h"
#include "config/id_book.h"
#include "config/settings.h"
#include "logindex/title_record.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_editor.h"
#include "platform/screen/text_screen.h"
#include "ui/message_box.h"
#include "ui/window_place.h"

namespace kiro {

namespace {

// The form's fields in their order: the ID, the two handles, five memos.
constexpr int fieldCount = 8;
constexpr int lastField = fieldCount - 1;
// Each field's row below the window's top row (8 to 16 on 25 rows).
constexpr int fieldRowOffset[fieldCount] = {2, 3, 4, 6, 7, 8, 9, 10};
constexpr int hintRowOffset = 12;
constexpr int windowRows = 14;  // rows 6 to 19 on 25 rows
constexpr int labelColumn = 19;
constexpr int valueColumn = 31;
constexpr int valueCells = 31;

// The ID as the log gives it: up to the first space or NUL, at most 8 bytes.
std::string_view writerId(const TitleRecord& r) {
  std::size_t n = 0;
  while (n < idrec::memberIdWidth - 1 && n < sizeof r.authorId && r.authorId[n] != 0 && r.authorId[n] != ' ') ++n;
  return std::string_view(r.authorId, n);
}

class IdBookForm {
 public:
  explicit IdBookForm(int top) : top_(top) {}

  // The window's texts and the first lookup; false when the book could not
  // be read.
  bool begin(std::string_view id) {
    TextScreen& s = textScreen();
    const Settings& st = settings();
    s.putText(top_, 30, st.accentAttr, config_text::idCaption);
    const char* labels[fieldCount] = {config_text::idLabelId, config_text::idLabelHandle1,
                                      config_text::idLabelHandle2};
    for (int m = 0; m < 5; ++m) labels[3 + m] = config_text::idLabelMemos[m];
    for (int i = 0; i < fieldCount; ++i) s.putText(rowOf(i), labelColumn, st.textAttr, labels[i]);
    auto found = lookupIdEntry(id);
    if (!found) {
      showMessageBox(widgetStyle(), idBookReadNotice());
      return false;
    }
    take(*found);
    return true;
  }

  void run() {
    int i = 1;  // editing starts on the first handle
    for (;;) {
      // The ID row is typed without the input method, which on the PC-98
      // took the function-key row for itself on the other rows.
      if (i == 0) showEndKeyRow();
      else blankKeyRow();
      textScreen().putText(hintRow(), labelColumn, settings().textAttr, config_text::moveHint);
      FormExits exits{ExitKey::Esc, ExitKey::Down, ExitKey::F10};
      if (i > 0) exitEnabled()[ExitKey::Up] = 1;
      const EditField f{static_cast<std::uint8_t>(rowOf(i)), valueColumn, settings().textAttr, widthOf(i)};
      const EditResult res = editLine(f, field(i), i == 0 ? 0 : 1, CursorStart::AtEnd);
      // The bytes after a text's NUL are whatever the editing left there;
      // the form compares and stores only the texts.
      edit_ = decodeIdRecord(encodeIdRecord(edit_));
      const ExitKeyTable& pressed = exitPressed();
      if (pressed[ExitKey::Esc]) {
        if (leave()) return;
        i = 0;
        continue;
      }
      if (pressed[ExitKey::Up]) {
        --i;
        continue;
      }
      if (i == 0 && res == EditResult::Accepted) {
        if (lookUp()) i = 1;
        continue;
      }
      // RETURN and DOWN go on to the next field, and confirm on the last.
      if (!confirmPressed() && i < lastField) {
        ++i;
        continue;
      }
      if (ask() && save()) clearForm();
      i = 0;
    }
  }

 private:
  int rowOf(int i) const { return top_ + fieldRowOffset[i]; }
  int hintRow() const { return top_ + hintRowOffset; }
  static std::uint16_t widthOf(int i) { return i == 0 ? idrec::memberIdWidth - 1 : idrec::textWidth - 1; }

  char* field(int i) {
    switch (i) {
      case 0: return edit_.memberId;
      case 1: return edit_.handle1;
      case 2: return edit_.handle2;
      default: return edit_.memo[i - 3];
    }
  }

  void take(const IdLookup& found) {
    last_ = found;
    edit_ = found.edit;
    show();
  }

  // Every field as the form holds it (a new ID with its blank fields).
  void show() {
    TextScreen& s = textScreen();
    for (int i = 0; i < fieldCount; ++i) {
      s.clearCells(rowOf(i), valueColumn, valueCells, settings().textAttr);
      s.putText(rowOf(i), valueColumn, settings().textAttr, field(i));
    }
  }

  // RETURN on the ID row: the typed ID's entry, or a blank form for a new one.
  bool lookUp() {
    auto found = lookupIdEntry(std::string_view(edit_.memberId, strnlen(edit_.memberId, sizeof edit_.memberId)));
    if (!found) {
      showMessageBox(widgetStyle(), idBookReadNotice());
      return false;
    }
    take(*found);
    return true;
  }

  // "この設定で登録します" on the hint row; true for yes.
  bool ask() {
    TextScreen& s = textScreen();
    const Settings& st = settings();
    beepUnlessOff();
    s.clearCells(hintRow(), labelColumn, 42, st.textAttr);
    s.putText(hintRow(), labelColumn, st.textAttr, config_text::idConfirmQuestion);
    const bool yes = askYesNo(hintRow(), 55, st.textAttr);
    s.clearCells(hintRow(), labelColumn, 42, st.textAttr);
    return yes;
  }

  // Stores the form when it differs from what was read; false (the notice
  // shown) when the book refused or failed the write.
  bool save() {
    auto saved = saveIdEntry(last_, edit_);
    if (!saved) {
      showMessageBox(widgetStyle(), idBookSaveNotice(saved.error()));
      return false;
    }
    return true;
  }

  // After a save: the blank record 0 in both buffers, the form empty, on
  // the ID row for another ID.
  void clearForm() {
    auto blank = readIdRecord(0);
    last_.stored = blank ? *blank : IdRecord{};
    last_.edit = last_.stored;
    last_.found = false;
    last_.id.clear();
    edit_ = last_.stored;
    show();
  }

  // ESC: true when the window may close (nothing changed, the changes
  // stored, or dropped with "N"); false after a failed save, so that
  // nothing typed is lost unseen.
  bool leave() {
    if (edit_ == last_.stored) return true;
    if (!ask()) return true;
    return save();
  }

  int top_;
  IdLookup last_;
  IdRecord edit_;
};

}  // namespace

void idBookWindow(const TitleRecord& record) {
  const LineKind kind = record.lineKind();
  if (kind != LineKind::BoardMessage && kind != LineKind::LibraryFile && kind != LineKind::Mail) return;
  PlaneSnapshot plane;
  // On a screen of fewer than 21 rows the window moves up to end above the
  // function-key row.
  const int top = 6 + windowRowShift(6, 6 + windowRows - 1);
  TextScreen& s = textScreen();
  WindowSave w = s.openWindow(WindowRect{17, static_cast<std::uint8_t>(top), 62,
                                         static_cast<std::uint8_t>(top + windowRows - 1), settings().titleAttr});
  if (!w) return;
  IdBookForm form(top);
  if (form.begin(writerId(record))) form.run();
}

}  // namespace kiro

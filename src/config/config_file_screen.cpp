#include "config/config_file_screen.h"

#include <cstring>

#include "config/config_texts.h"
#include "config/form_frame.h"
#include "config/settings.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_editor.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"
#include "ui/help_window.h"

namespace kiro {

namespace {

enum class Typing : std::uint8_t { Plain, InputMethod };
enum class Kind : std::uint8_t { Text, Directory };

struct FieldRow {
  const char* label;
  char* (*field)(ConfigRecord&);
  std::uint16_t width;
  Typing typing;
  Kind kind;
  int panelEnd;  // x of the value panel's right edge
};

template <auto Member>
char* fieldOf(ConfigRecord& r) {
  return r.*Member;
}

constexpr FieldRow fieldRows[] = {
    {config_text::labelHandle, fieldOf<&ConfigRecord::userHandle>, cfg::userHandleWidth - 1, Typing::InputMethod,
     Kind::Text, 424},
    {config_text::labelId, fieldOf<&ConfigRecord::pcvanId>, cfg::pcvanIdWidth - 1, Typing::Plain, Kind::Text, 328},
    {config_text::labelReadDir, fieldOf<&ConfigRecord::readDir>, cfg::dirEditLength, Typing::Plain, Kind::Directory,
     504},
    {config_text::labelWriteDir, fieldOf<&ConfigRecord::writeDir>, cfg::dirEditLength, Typing::Plain,
     Kind::Directory, 504},
    {config_text::labelIshDir, fieldOf<&ConfigRecord::ishDir>, cfg::dirEditLength, Typing::Plain, Kind::Directory,
     504},
    {config_text::labelResponseDir, fieldOf<&ConfigRecord::responseDir>, cfg::dirEditLength, Typing::Plain,
     Kind::Directory, 504},
    {config_text::labelEditorPath, fieldOf<&ConfigRecord::editorPath>, cfg::dirWidth - 1, Typing::Plain, Kind::Text,
     504},
    {config_text::labelQuoteMark, fieldOf<&ConfigRecord::quoteMark>, 2, Typing::InputMethod, Kind::Text, 280},
};
constexpr int rowCount = 8;

constexpr int screenRowOf(int i) { return 4 + 2 * i; }
constexpr int valueColumn = 32;

constexpr const char* helpLines[] = {config_text::helpMove, config_text::helpEsc, config_text::helpF10};

// The confirm window, moved up on short screens. Where moving it up would
// hide the last fields (20 to 22 rows), the question stands without a frame
// on the free row 3 above the fields.
constexpr HintPlace questionPlace{.top = 20, .bottom = 22, .left = 17, .right = 62,
                                  .lastFieldRow = screenRowOf(rowCount - 1), .unframedRow = 3, .column = 19,
                                  .cells = 44, .lines = 1};

class ConfigForm {
 public:
  ConfigForm() : work_(settings().config) {}

  void run() {
    drawRows();
    int i = 0;
    for (;;) {
      if (i == 0) blankKeyRow();
      else showEndKeyRow();
      FormExits exits{ExitKey::Esc, ExitKey::Help, ExitKey::Down, ExitKey::F10};
      if (i > 0) exitEnabled()[ExitKey::Up] = 1;  // UP does nothing on the first row
      edit(i);
      const ExitKeyTable& pressed = exitPressed();
      if (pressed[ExitKey::Esc]) return;
      if (pressed[ExitKey::Help]) {
        showHelp();
        continue;
      }
      if (pressed[ExitKey::Up]) {
        --i;
        continue;
      }
      // RETURN and DOWN go on to the next row, and confirm on the last.
      if (!confirmPressed() && i + 1 < rowCount) {
        ++i;
        continue;
      }
      if (confirm()) return;
      i = 0;
    }
  }

 private:
  void drawRows() {
    TextScreen& s = textScreen();
    GraphicsPlane& g = graphics();
    for (int i = 0; i < rowCount; ++i) {
      const int r = screenRowOf(i);
      // The lower panels sit one pixel higher than the upper ones.
      const int y1 = r <= 10 ? 16 * r - 2 : 16 * r - 3;
      g.fillBox(72, y1, 248, y1 + 20, 4, 7);
      g.fillBox(248, y1, fieldRows[i].panelEnd, y1 + 20, 1, 7);
      s.putText(r, 10, settings().textAttr, fieldRows[i].label);
      s.putText(r, valueColumn, AttrWhite, fieldRows[i].field(work_));
    }
  }

  void edit(int i) {
    const FieldRow& row = fieldRows[i];
    char* text = row.field(work_);
    std::uint16_t width = row.width;
    // A directory a file gave the whole field is edited as it stands rather
    // than cut by the editor; only typing stops one byte short.
    if (row.kind == Kind::Directory) {
      const std::size_t n = std::strlen(text);
      if (n > width) width = static_cast<std::uint16_t>(n);
    }
    const EditField f{static_cast<std::uint8_t>(screenRowOf(i)), valueColumn, AttrWhite, width};
    editLine(f, text, row.typing == Typing::InputMethod ? 1 : 0, CursorStart::AtEnd);
  }

  void showHelp() {
    HelpWindow h;
    h.left = 55;
    h.top = 3;
    h.right = 78;
    h.bottom = 7;
    h.captionColumn = 59;
    h.lineColumn = 57;
    h.lines = helpLines;
    showHelpWindow(widgetStyle(), h);
  }

  // The question in a window of its own; true when the record was taken.
  bool confirm() {
    const Settings& st = settings();
    FormHint question(questionPlace);
    beepUnlessOff();
    question.open();
    textScreen().putText(question.row(), 19, st.textAttr, config_text::confirmQuestion);
    blankKeyRow();
    const bool yes = askYesNo(question.row(), 59, st.textAttr);
    question.close();
    if (!question.framed()) question.clear();
    if (!yes) return false;
    settings().config = work_;
    tidyConfigAfterEdit(settings().config);
    saveSettingsFromForm();
    return true;
  }

  ConfigRecord work_;
};

}  // namespace

void configFileScreen() { runFullScreenForm<ConfigForm>(config_text::configTitle); }

}  // namespace kiro

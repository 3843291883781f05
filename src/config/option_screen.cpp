#include "config/option_screen.h"

#include <cstdint>

#include "config/config_texts.h"
#include "config/form_frame.h"
#include "config/settings.h"
#include "platform/input/keyboard.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"

namespace kiro {

namespace {

// One value's cells on its row.
struct ValueCells {
  int column;
  int count;
};

constexpr ValueCells offOn[] = {{26, 5}, {33, 5}};
constexpr ValueCells boardIdDate[] = {{19, 6}, {26, 6}, {32, 6}};

struct OptionRow {
  const char* text;
  std::uint8_t ConfigRecord::* byte;
  const ValueCells* values;
  int valueCount;
};

constexpr OptionRow optionRows[] = {
    {config_text::optionBeepOff, &ConfigRecord::optBeepOff, offOn, 2},
    {config_text::optionSortFileNames, &ConfigRecord::optSortFileNames, offOn, 2},
    {config_text::optionMonochrome, &ConfigRecord::optMonochrome, offOn, 2},
    {config_text::optionNoQuitQuery, &ConfigRecord::optNoQuitQuery, offOn, 2},
    {config_text::optionResume, &ConfigRecord::optResume, offOn, 2},
    {config_text::optionPirketCursor, &ConfigRecord::optPirketCursor, offOn, 2},
    {config_text::optionTitleColumn, &ConfigRecord::optTitleColumn, boardIdDate, 3},
};
constexpr int rowCount = 7;
constexpr int lastRow = rowCount - 1;

constexpr int screenRowOf(int i) { return 5 + 2 * i; }

// The hint window and the confirm question, moved up on short screens.
// Where moving it up would hide the last option rows (20 to 22 rows), its two
// lines stand without a frame on the free rows 3 and 4 above the options.
constexpr HintPlace hintPlace{.top = 19, .bottom = 22, .left = 16, .right = 63, .lastFieldRow = screenRowOf(lastRow),
                              .unframedRow = 3, .column = 18, .cells = 44};

class OptionForm {
 public:
  OptionForm() : work_(settings().config), hint_(hintPlace) {}

  void run() {
    drawRows();
    openHint();
    int i = 0;
    for (;;) {
      markRow(i, true);
      const KeyCode k = waitKey();
      OptionRow const& row = optionRows[i];
      std::uint8_t& v = work_.*row.byte;
      if (k == KeyRight) {
        v = row.valueCount == 2 ? 1 : v < 2 ? static_cast<std::uint8_t>(v + 1) : 2;
      } else if (k == KeyLeft) {
        v = row.valueCount == 2 || v < 1 || v > 2 ? 0 : static_cast<std::uint8_t>(v - 1);
      } else if (k == KeyDown || isReturnKey(k)) {
        markRow(i, false);
        if (i < lastRow) {
          ++i;
        } else if (confirm()) {
          return;
        } else {
          i = 0;
        }
      } else if (k == KeyUp) {
        markRow(i, false);
        if (i > 0) --i;
      } else if (isConfirmKey(k)) {
        markRow(i, false);
        if (confirm()) return;
        i = 0;
      } else if (isEscKey(k)) {
        hint_.close();
        return;
      }
    }
  }

 private:
  void drawRows() {
    TextScreen& s = textScreen();
    GraphicsPlane& g = graphics();
    for (int i = 0; i < rowCount; ++i) {
      const int r = screenRowOf(i);
      // The title row's label is shorter: its three values need the room.
      const int split = i == lastRow ? 144 : 200;
      g.fillBox(24, 16 * r - 2, split, 16 * r + 18, 4, 7);
      g.drawBox(split, 16 * r - 2, 312, 16 * r + 18, 7);
      s.putText(r, 4, settings().textAttr, optionRows[i].text);
      markRow(i, false);
    }
  }

  // The row's value in accentAttr (underlined in monochrome mode, where
  // every attribute is white), reversed on the row being set, the other
  // values in textAttr. A stored value out of range marks none.
  void markRow(int i, bool editing) {
    const Settings& st = settings();
    const OptionRow& row = optionRows[i];
    const std::uint8_t v = work_.*row.byte;
    std::uint8_t mark = st.accentAttr;
    if (optionOn(option::monochrome)) mark |= AttrUnderline;
    if (editing) mark |= AttrReverse;
    for (int k = 0; k < row.valueCount; ++k) {
      const ValueCells& c = row.values[k];
      textScreen().setAttributes(screenRowOf(i), c.column, c.count, k == v ? mark : st.textAttr);
    }
  }

  void openHint() {
    TextScreen& s = textScreen();
    const Settings& st = settings();
    hint_.open();
    hint_.clear();
    s.putText(hint_.row(), 18, st.textAttr, config_text::optionHint);
    s.putText(hint_.row() + 1, 18, st.textAttr, config_text::moveHint);
  }

  // The question in the hint window; true when the record was taken.
  bool confirm() {
    TextScreen& s = textScreen();
    const Settings& st = settings();
    beepUnlessOff();
    hint_.clear();
    s.putText(hint_.row(), 18, st.textAttr, config_text::confirmQuestion);
    s.putText(hint_.row() + 1, 18, st.textAttr, config_text::afterRestart);
    const bool yes = askYesNo(hint_.row(), 58, st.textAttr);
    hint_.close();
    if (!yes) {
      openHint();
      return false;
    }
    settings().config = work_;
    saveSettingsFromForm();
    // The attributes follow the options of this run, which the form does
    // not change: a new colour mode is shown from the next start, as the
    // question says.
    applyScreenAttributes();
    return true;
  }

  ConfigRecord work_;
  FormHint hint_;
};

}  // namespace

void startupOptionsScreen() { runFullScreenForm<OptionForm>(config_text::optionTitle); }

}  // namespace kiro

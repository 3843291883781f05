#include "config/user_command_screen.h"

#include "config/config_texts.h"
#include "config/form_frame.h"
#include "config/settings.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_editor.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"

namespace kiro {

namespace {

constexpr int commandCount = static_cast<int>(cfg::userCommandCount);
constexpr int perColumn = commandCount / 2;  // A to M on the left, N to Z on the right

constexpr int rowOf(int i) { return 4 + i % perColumn; }
constexpr int commandColumn(int i) { return i < perColumn ? 8 : 45; }

// The hint window, moved up on short screens. Where moving it up would hide
// the last letters (20 and 21 rows), its two lines stand without a frame on
// the rows right below the commands.
constexpr HintPlace hintPlace{.top = 18, .bottom = 21, .left = 15, .right = 64, .lastFieldRow = rowOf(perColumn - 1),
                              .unframedRow = rowOf(perColumn - 1) + 1, .column = 17, .cells = 45};

class UserCommandForm {
 public:
  UserCommandForm() : work_(settings().config), hint_(hintPlace) {}

  void run() {
    drawCommands();
    openHint();
    FormExits exits{ExitKey::Esc, ExitKey::Up, ExitKey::Down, ExitKey::F10};
    int i = 0;
    for (;;) {
      const EditField f{static_cast<std::uint8_t>(rowOf(i)), static_cast<std::uint8_t>(commandColumn(i)), AttrWhite,
                        cfg::userCommandWidth - 1};
      editLine(f, work_.userCommands[i], 0, CursorStart::AtEnd);
      const ExitKeyTable& pressed = exitPressed();
      if (pressed[ExitKey::Esc]) return;
      if (pressed[ExitKey::Up]) {
        // Before A comes Z, before N comes M.
        i = (i + commandCount - 1) % commandCount;
        continue;
      }
      if (!confirmPressed()) {
        i = (i + 1) % commandCount;  // RETURN and DOWN: after M comes N, after Z A again
        continue;
      }
      if (confirm()) return;
      writeHint();
      i = 0;
    }
  }

 private:
  void drawCommands() {
    TextScreen& s = textScreen();
    GraphicsPlane& g = graphics();
    g.fillBox(32, 64, 56, 272, 4, 7);
    g.fillBox(328, 64, 352, 272, 4, 7);
    g.fillBox(56, 64, 312, 272, 1, 7);
    g.fillBox(352, 64, 608, 272, 1, 7);
    for (int y = 80; y <= 256; y += 16) {
      g.drawLine(32, y, 312, y, 7);
      g.drawLine(328, y, 608, y, 7);
    }
    for (int i = 0; i < commandCount; ++i) {
      const char letter[2] = {static_cast<char>('A' + i), 0};
      s.putText(rowOf(i), i < perColumn ? 5 : 42, settings().textAttr, letter);
      s.putText(rowOf(i), commandColumn(i), AttrWhite, work_.userCommands[i]);
    }
  }

  void openHint() {
    hint_.open();
    writeHint();
  }

  void writeHint() {
    TextScreen& s = textScreen();
    hint_.clear();
    s.putText(hint_.row(), 17, settings().textAttr, config_text::userHint);
    s.putText(hint_.row() + 1, 17, settings().textAttr, config_text::moveHint);
  }

  // The question in the hint window; true when the commands were taken.
  bool confirm() {
    beepUnlessOff();
    hint_.clear();
    textScreen().putText(hint_.row(), 17, settings().textAttr, config_text::confirmQuestion);
    if (!askYesNo(hint_.row(), 57, settings().textAttr)) return false;
    // The commands are stored with the rest of the record when the log
    // session ends.
    settings().config = work_;
    return true;
  }

  ConfigRecord work_;
  FormHint hint_;
};

}  // namespace

void userCommandScreen() { runFullScreenForm<UserCommandForm>(config_text::userTitle); }

}  // namespace kiro

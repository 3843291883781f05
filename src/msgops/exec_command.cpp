/*
 * Runs one command line typed into a dialog. execDosCommand draws the window and bar, edits a copy
 * of the line held by lastDosCommand, takes the dialog down and only then stores and runs the
 * accepted text. The stored line stays Shift JIS; only the copy given to the shell is converted to
 * UTF-8.
 */
#include "msgops/exec_command.h"

#include <cstring>

#include "base/sjis_text.h"
#include "msgops/child_session.h"
#include "msgops/child_texts.h"
#include "platform/input/edit_field.h"
#include "platform/input/line_editor.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/sjis_unicode.h"
#include "platform/screen/text_screen.h"
#include "ui/message_box.h"

namespace kiro {
namespace {

constexpr std::size_t execLineWidth = 37;
constexpr std::uint8_t fieldAttr = 0xE1;

// The edit field's bar on the plane, behind row 13 from column 21.
void paintBar(std::uint8_t colour) { graphics().fillBox(168, 208, 472, 224, colour, colour); }

}  // namespace

std::string& lastDosCommand() {
  static std::string line;
  return line;
}

void execDosCommand(const WidgetStyle& style) {
  TextScreen& s = textScreen();
  s.clearCells(screenRows() - 1, 0, screenColumns, fieldAttr);
  WindowSave w = s.openWindow(WindowRect{19, 10, 60, 14, style.titleAttr});
  s.putText(11, 21, style.accentAttr, child_text::execPrompt);
  s.putText(12, 30, style.accentAttr, child_text::execKeys);
  paintBar(1);

  char buffer[execLineWidth + 1] = {};
  copyText(buffer, sizeof buffer, lastDosCommand());
  s.putText(13, 21, fieldAttr, buffer);
  EditField field;
  field.row = 13;
  field.column = 21;
  field.attr = fieldAttr;
  field.width = execLineWidth;
  // The exit keys are shared state: Esc alone is enabled for this edit, and the previous set must
  // be put back afterwards.
  const ExitKeyTable saved = exitEnabled();
  exitEnabled().setOnly({ExitKey::Esc});
  const EditResult r = editLine(field, buffer, 0, CursorStart::AtEnd);
  exitEnabled() = saved;
  s.closeWindow(w);
  paintBar(0);
  if (r != EditResult::Accepted) return;

  // Stored before the run, so a command that fails to start is offered again next time.
  lastDosCommand() = buffer;
  if (runCommandLine(sjisToUtf8(lastDosCommand())) == CommandRun::NotStarted)
    showMessageBox(style, child_text::commandFailed);
}

}  // namespace kiro

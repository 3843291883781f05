/*
 * Draws the command entries in a window, reads one letter and turns it into an index. The window
 * is closed before the letter is examined, so both outcomes share the same cleanup.
 */
#include "msgops/user_command_menu.h"

#include <string_view>

#include "msgops/child_texts.h"
#include "msgops/command_macros.h"
#include "platform/input/keyboard.h"
#include "platform/screen/text_screen.h"
#include "ui/window_place.h"

namespace kiro {

std::optional<int> chooseUserCommand(const WidgetStyle& style, const ConfigRecord& config) {
  TextScreen& s = textScreen();
  // Rows 6 to 20; on a screen too short for that, as high as it must be to
  // end above the function-key row.
  const int shift = windowRowShift(6, 20);
  const int top = 6 + shift;
  WindowSave w = s.openWindow(WindowRect{5, static_cast<std::uint8_t>(top), 74, static_cast<std::uint8_t>(20 + shift),
                                         style.titleAttr});
  if (!w) return std::nullopt;
  s.putText(top, 28, style.accentAttr, child_text::userCommandTitle);
  for (std::size_t i = 0; i < cfg::userCommandCount; ++i) {
    // Two columns of 13 rows: index 12 (M) ends the left one at top + 13, index 13 (N) starts the
    // right one at top + 1.
    const int row = top + 1 + static_cast<int>(i % 13);
    const int column = i < 13 ? 7 : 41;
    const char label[] = {static_cast<char>('A' + i), ':', '\0'};
    s.putText(row, column, style.accentAttr, label);
    // The explicit width keeps an entry that fills its field without a NUL from running into the
    // next.
    const std::string_view entry(config.userCommands[i], cfg::userCommandWidth);
    s.putText(row, column + 3, style.textAttr, fieldText(entry));
  }
  const std::optional<char> letter = readGrphLetter();
  dropGrphLatch();
  s.closeWindow(w);
  if (!letter) return std::nullopt;
  return *letter - 'A';
}

}  // namespace kiro

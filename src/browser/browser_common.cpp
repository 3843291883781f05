#include "browser/browser_common.h"

#include "base/sjis_text.h"
#include "browser/browser_texts.h"
#include "config/settings.h"
#include "platform/screen/text_screen.h"
#include "ui/help_window.h"
#include "ui/question.h"

namespace kiro {

std::uint8_t textAttr() { return settings().textAttr; }
std::uint8_t accentAttr() { return settings().accentAttr; }
std::uint8_t titleAttr() { return settings().titleAttr; }

void drawPositionNumber(std::uint32_t position) {
  textScreen().putNumberRightAligned(2, 45, 5, textAttr(), formatDecimal(position));
}

void drawPositionFields(std::uint32_t position, std::string_view recordCountText) {
  TextScreen& s = textScreen();
  drawPositionNumber(position);
  s.putText(2, 46, titleAttr(), "/");
  s.putNumberRightAligned(2, 52, 4, textAttr(), recordCountText);
  s.putText(2, 54, titleAttr(), browser_text::textTitles);
}

CommandOutcome confirmQuit() {
  if (optionOn(option::noQuitQuery)) {
    beepUnlessOff();
    return CommandOutcome::quit();
  }
  const bool yes = askInWindow(widgetStyle(), QuestionBox{19, 60, 21, 56}, browser_text::textQuitQuestion);
  return yes ? CommandOutcome::quit() : CommandOutcome::stay();
}

void showScreenHelp(std::uint8_t top, std::uint8_t bottom, std::span<const char* const> lines) {
  HelpWindow h;
  h.top = top;
  h.bottom = bottom;
  h.captionColumn = 32;
  h.lines = lines;
  showHelpWindow(widgetStyle(), h);
}

int cellsOfChar(const unsigned char* s) {
  if (!isLeadByte(s[0]) || s[1] == 0) return 1;
  // Shift JIS lead 85h holds JIS rows 9 and 10, lead 86h row 11 below trail 9Fh.
  if (s[0] == 0x85 || (s[0] == 0x86 && s[1] < 0x9F)) return 1;
  return 2;
}

}  // namespace kiro

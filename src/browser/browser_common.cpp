/*
 * Computes and draws the shared parts of the two screens' header row, and opens their quit
 * question and help window. headerLayout turns the record count into columns, and the drawing
 * functions take that layout, so it must come from the same count as the text drawn. Attributes
 * are read from the settings at each call.
 */
#include "browser/browser_common.h"

#include <algorithm>

#include "base/sjis_text.h"
#include "browser/browser_texts.h"
#include "config/settings.h"
#include "platform/screen/text_screen.h"
#include "ui/help_window.h"
#include "ui/question.h"
#include "ui/text_fit.h"

namespace kiro {

std::uint8_t textAttr() { return settings().textAttr; }
std::uint8_t accentAttr() { return settings().accentAttr; }
std::uint8_t titleAttr() { return settings().titleAttr; }

namespace {

constexpr int headerRow = 2;
constexpr int modeLabelCells = 10;

// Cells of a decimal number shown with a comma between every three digits.
int groupedCells(std::string_view digits) {
  const int n = static_cast<int>(digits.size());
  // One comma per full group of three digits after the first digit: 4 digits take 5 cells, 10 take
  // 13. An empty text still gets one cell.
  return n == 0 ? 1 : n + (n - 1) / 3;
}

}  // namespace

HeaderLayout headerLayout(std::string_view recordCountText) {
  // Without a NUL, nul is npos and substr takes the whole text.
  const std::size_t nul = recordCountText.find('\0');
  const int w = groupedCells(recordCountText.substr(0, nul));
  // The fixed columns: the count's field is 4 cells, and "9,999" takes
  // column 48 too, which they leave blank. Positions never exceed the count,
  // so they fit their 5 cells.
  if (w <= 5) return HeaderLayout{27, 29, 45, 5, 46, 52, 4, 54, 40};
  // Both fields as wide as the count, back to back around "/", and the mode
  // label one blank before the position.
  HeaderLayout l{};
  // The fields are laid out from right to left. For a 10-digit count w is 13: the slash falls on
  // 40, the position on 27 to 39, the mode label on 16 and the caption gets 14 cells. At w = 6 the
  // mode label still fits at 29; from w = 7 it moves left.
  l.titlesColumn = 55;
  l.countRight = 53;
  l.countWidth = w;
  l.slashColumn = l.countRight - w;
  l.positionRight = l.slashColumn - 1;
  l.positionWidth = w;
  const int positionLeft = l.positionRight - w + 1;
  l.modeColumn = std::min(29, positionLeft - 1 - modeLabelCells);
  l.captionCells = l.modeColumn - 2;
  l.viewerTitleEnd = std::min(40, positionLeft - 1);
  return l;
}

void drawPositionNumber(const HeaderLayout& layout, std::uint32_t position) {
  textScreen().putNumberRightAligned(headerRow, layout.positionRight, layout.positionWidth, textAttr(),
                                     formatDecimal(position));
}

void drawPositionFields(const HeaderLayout& layout, std::uint32_t position, std::string_view recordCountText) {
  TextScreen& s = textScreen();
  drawPositionNumber(layout, position);
  s.putText(headerRow, layout.slashColumn, titleAttr(), "/");
  s.putNumberRightAligned(headerRow, layout.countRight, layout.countWidth, textAttr(), recordCountText);
  s.putText(headerRow, layout.titlesColumn, titleAttr(), browser_text::textTitles);
}

std::string fitCaption(std::string_view caption, int cells) {
  if (textCells(caption) <= cells) return std::string(caption);
  constexpr std::string_view open = "[ ";
  constexpr std::string_view close = " ]";
  // The size test matters for "[ ]", which passes both others by sharing its blank; the name's
  // length would then wrap below zero.
  if (!caption.starts_with(open) || !caption.ends_with(close) || caption.size() < open.size() + close.size())
    return shortenToCells(caption, cells);
  const std::string_view name = caption.substr(open.size(), caption.size() - open.size() - close.size());
  // The brackets take 4 cells, so 14 cells leave 10 for the name.
  const int room = cells - static_cast<int>(open.size() + close.size());
  std::string out(open);
  out += shortenToCells(name, room);
  out += close;
  return out;
}

CommandOutcome confirmQuit() {
  // With the option on, nothing is asked and the outcome is quit at once.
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

}  // namespace kiro

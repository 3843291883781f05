#include "print/print_window.h"

#include <optional>
#include <span>
#include <string>

#include "base/sjis_text.h"
#include "platform/input/keyboard.h"
#include "platform/input/number_editor.h"
#include "platform/screen/display.h"
#include "platform/screen/text_screen.h"
#include "print/print_settings.h"
#include "print/print_texts.h"

namespace kiro {
namespace {

constexpr std::uint8_t windowLeft = 20, windowTop = 6, windowRight = 59, windowBottom = 20;
constexpr int textColumn = 22;
constexpr int numberColumn = 34;  // the last cell of the two-digit numbers
constexpr int numberCells = 2;
constexpr int questionRow = 17, answerColumn = 54;
constexpr int noticeRow = 19, noticeCells = 30, printingColumn = 32;
constexpr int linesPerPageRow = 14, leftMarginRow = 15;

// One choice of a row: its first column and its width in cells.
struct Choice {
  std::uint8_t column;
  std::uint8_t cells;
};

// A row of choices: the setting it edits, where it stands, and the record
// field whose value is the index of the choice made.
struct ChoiceRow {
  SettingsRow row;
  std::uint8_t screenRow;
  const char* text;
  std::span<const Choice> choices;
  std::uint8_t ConfigRecord::*field;
};

constexpr Choice printerChoices[] = {{32, 8}, {42, 8}};
constexpr Choice paperChoices[] = {{32, 2}, {36, 2}, {40, 2}, {44, 5}, {51, 5}};
constexpr Choice twoChoices[] = {{32, 6}, {40, 6}};

constexpr ChoiceRow choiceRows[] = {
    {SettingsRow::Printer, 7, print_text::textPrinterRow, printerChoices, &ConfigRecord::printerType},
    {SettingsRow::Paper, 8, print_text::textPaperRow, paperChoices, &ConfigRecord::paperSize},
    {SettingsRow::Orientation, 9, print_text::textOrientationRow, twoChoices, &ConfigRecord::paperOrientation},
    {SettingsRow::CharSize, 10, print_text::textCharSizeRow, twoChoices, &ConfigRecord::charSize},
    {SettingsRow::TwoColumn, 12, print_text::textTwoColumnRow, twoChoices, &ConfigRecord::twoColumn},
};

// The settings as they stand; `editing` is the row the keys work on now,
// whose choice is shown in reverse.
void drawSettings(const WidgetStyle& style, const ConfigRecord& config, std::optional<SettingsRow> editing) {
  TextScreen& s = textScreen();
  // Monochrome has no colour to tell the choice made from the others.
  const std::uint8_t chosen = style.monochrome ? style.accentAttr | AttrUnderline : style.accentAttr;
  for (const ChoiceRow& r : choiceRows) {
    s.putText(r.screenRow, textColumn, style.textAttr, r.text);
    const std::size_t value = config.*r.field;
    for (std::size_t i = 0; i < r.choices.size(); ++i) {
      std::uint8_t attr = style.textAttr;
      if (i == value) attr = editing == r.row ? style.accentAttr | AttrReverse : chosen;
      s.setAttributes(r.screenRow, r.choices[i].column, r.choices[i].cells, attr);
    }
  }
  s.putText(linesPerPageRow, textColumn, style.textAttr, print_text::textLinesPerPageRow);
  s.putText(leftMarginRow, textColumn, style.textAttr, print_text::textLeftMarginRow);
  s.putRightAligned(linesPerPageRow, numberColumn, numberCells, style.accentAttr, formatDecimal(config.linesPerPage));
  s.putRightAligned(leftMarginRow, numberColumn, numberCells, style.accentAttr, formatDecimal(config.leftMarginMm));
}

bool askToStart(const WidgetStyle& style) {
  messageBeep(style);
  textScreen().putText(questionRow, textColumn, style.textAttr, print_text::textStartQuestion);
  return askYesNo(questionRow, answerColumn, style.textAttr);
}

// The number editor on the lines-per-page or margin field, as drawn: UP,
// DOWN and ESC end it besides RETURN.
EditStep editNumberRow(const WidgetStyle& style, PrintSettingsEditor& editor) {
  const int row = editor.row() == SettingsRow::LinesPerPage ? linesPerPageRow : leftMarginRow;
  const EditField field{static_cast<std::uint8_t>(row), numberColumn, style.accentAttr, numberCells, Number8};
  const ExitKeyTable saved = exitEnabled();
  exitEnabled().setOnly({ExitKey::Esc, ExitKey::Up, ExitKey::Down});
  NumberValue value;
  const EditResult result = editNumber(field, value);
  exitEnabled() = saved;
  const ExitKey key = result == EditResult::Accepted ? ExitKey::Return : exitPressed().first().value_or(ExitKey::Esc);
  return editor.onNumber(value.value, key);
}

// Edits the settings from the editor's row on: true when the margin was
// accepted (the start question comes again), false on ESC.
bool editSettings(const WidgetStyle& style, ConfigRecord& config, PrintSettingsEditor& editor) {
  bool redraw = true;
  for (;;) {
    if (redraw) drawSettings(style, config, editor.row());
    EditStep step;
    if (editor.editsNumber()) {
      const SettingsRow before = editor.row();
      step = editNumberRow(style, editor);
      // A margin past 20 is refused: the field opens again on the value
      // typed, left as it stands.
      redraw = step != EditStep::Edit || editor.row() != before;
    } else {
      step = editor.onKey(waitKey());
      redraw = true;
    }
    if (step == EditStep::Edit) continue;
    drawSettings(style, config, std::nullopt);
    return step == EditStep::StartQuestion;
  }
}

// The question until Yes (true: print) or ESC in the settings (false).
bool settle(const WidgetStyle& style, ConfigRecord& config) {
  PrintSettingsEditor editor(config);
  drawSettings(style, config, std::nullopt);
  for (;;) {
    if (askToStart(style)) return true;
    editor.restart();
    if (!editSettings(style, config, editor)) return false;
  }
}

void clearNoticeRow(const WidgetStyle& style) {
  textScreen().clearCells(noticeRow, textColumn, noticeCells, style.textAttr);
}

// The not-ready notice until a key: true to check again, false (ESC) to leave.
bool tryAgain(const WidgetStyle& style) {
  messageBeep(style);
  clearNoticeRow(style);
  textScreen().putText(noticeRow, textColumn, style.accentAttr, print_text::textPrinterNotReady);
  const KeyCode key = readAnswerKey();
  clearNoticeRow(style);
  return !isEscKey(key);
}

PrintEnd sendJob(const WidgetStyle& style, const std::string& job, const PrinterTarget& target, PrinterWaits waits) {
  for (;;) {
    if (printerReady(target, waits)) {
      clearNoticeRow(style);
      textScreen().putText(noticeRow, printingColumn, style.accentAttr | AttrBlink, print_text::textPrinting);
      // The send may take a while (a print queue, a slow device): the
      // notice is shown before it, not at the next key wait.
      presentScreen();
      if (sendPrintJob(target, job, waits)) return PrintEnd::Printed;
    }
    if (!tryAgain(style)) return PrintEnd::Left;
  }
}

}  // namespace

PrintEnd printMessage(const WidgetStyle& style, ConfigRecord& config, const PrintedMessage& message,
                      const PrinterTarget& target, PrinterWaits waits) {
  TextScreen& s = textScreen();
  WindowSave window = s.openWindow({windowLeft, windowTop, windowRight, windowBottom, style.titleAttr});
  if (!window) return PrintEnd::NoWindow;
  PrintEnd end = PrintEnd::Left;
  if (settle(style, config)) end = sendJob(style, buildPrintJob(printSettingsOf(config), message), target, waits);
  s.closeWindow(window);
  return end;
}

}  // namespace kiro

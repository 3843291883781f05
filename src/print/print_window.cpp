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
#include "ui/window_place.h"

namespace kiro {
namespace {

constexpr int windowLeft = 20, windowTop = 6, windowRight = 59, windowBottom = 20;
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

// The window on the screen: what it draws and the keys it takes.
class PrintWindow {
 public:
  PrintWindow(const WidgetStyle& style, ConfigRecord& config) : style_(style), config_(config) {
    // Laid out for 25 rows; on a shorter screen (20 rows) the window moves
    // up until it ends above the function-key row instead of losing its
    // notice row and its bottom frame.
    up_ = -windowRowShift(windowTop, windowBottom);
  }

  WindowSave open() {
    return textScreen().openWindow({windowLeft, static_cast<std::uint8_t>(windowTop - up_), windowRight,
                                    static_cast<std::uint8_t>(windowBottom - up_), style_.titleAttr});
  }

  // The question until Yes (true: print) or ESC in the settings (false).
  bool settle() {
    PrintSettingsEditor editor(config_);
    drawSettings(std::nullopt);
    for (;;) {
      if (askToStart()) return true;
      editor.restart();
      if (!editSettings(editor)) return false;
    }
  }

  PrintEnd send(const std::string& job, const PrinterTarget& target, PrinterWaits waits) {
    for (;;) {
      if (printerReady(target, waits)) {
        clearNoticeRow();
        textScreen().putText(row(noticeRow), printingColumn, style_.accentAttr | AttrBlink, print_text::textPrinting);
        // The send may take a while (a print queue, a slow device): the
        // notice is shown before it, not at the next key wait.
        presentScreen();
        if (sendPrintJob(target, job, waits)) return PrintEnd::Printed;
      }
      if (!tryAgain()) return PrintEnd::Left;
    }
  }

 private:
  int row(int r) const { return r - up_; }

  // The settings as they stand; `editing` is the row the keys work on now,
  // whose choice is shown in reverse.
  void drawSettings(std::optional<SettingsRow> editing) {
    TextScreen& s = textScreen();
    // Monochrome has no colour to tell the choice made from the others.
    const std::uint8_t chosen = style_.monochrome ? style_.accentAttr | AttrUnderline : style_.accentAttr;
    for (const ChoiceRow& r : choiceRows) {
      s.putText(row(r.screenRow), textColumn, style_.textAttr, r.text);
      const std::size_t value = config_.*r.field;
      for (std::size_t i = 0; i < r.choices.size(); ++i) {
        std::uint8_t attr = style_.textAttr;
        if (i == value) attr = editing == r.row ? style_.accentAttr | AttrReverse : chosen;
        s.setAttributes(row(r.screenRow), r.choices[i].column, r.choices[i].cells, attr);
      }
    }
    s.putText(row(linesPerPageRow), textColumn, style_.textAttr, print_text::textLinesPerPageRow);
    s.putText(row(leftMarginRow), textColumn, style_.textAttr, print_text::textLeftMarginRow);
    s.putRightAligned(row(linesPerPageRow), numberColumn, numberCells, style_.accentAttr,
                      formatDecimal(config_.linesPerPage));
    s.putRightAligned(row(leftMarginRow), numberColumn, numberCells, style_.accentAttr,
                      formatDecimal(config_.leftMarginMm));
  }

  bool askToStart() {
    messageBeep(style_);
    textScreen().putText(row(questionRow), textColumn, style_.textAttr, print_text::textStartQuestion);
    return askYesNo(row(questionRow), answerColumn, style_.textAttr);
  }

  // The number editor on the lines-per-page or margin field, as drawn: UP,
  // DOWN and ESC end it besides RETURN.
  EditStep editNumberRow(PrintSettingsEditor& editor) {
    const int r = row(editor.row() == SettingsRow::LinesPerPage ? linesPerPageRow : leftMarginRow);
    const EditField field{static_cast<std::uint8_t>(r), numberColumn, style_.accentAttr, numberCells, Number8};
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
  bool editSettings(PrintSettingsEditor& editor) {
    bool redraw = true;
    for (;;) {
      if (redraw) drawSettings(editor.row());
      EditStep step;
      if (editor.editsNumber()) {
        const SettingsRow before = editor.row();
        step = editNumberRow(editor);
        // A margin past 20 is refused: the field opens again on the value
        // typed, left as it stands.
        redraw = step != EditStep::Edit || editor.row() != before;
      } else {
        step = editor.onKey(waitKey());
        redraw = true;
      }
      if (step == EditStep::Edit) continue;
      drawSettings(std::nullopt);
      return step == EditStep::StartQuestion;
    }
  }

  void clearNoticeRow() { textScreen().clearCells(row(noticeRow), textColumn, noticeCells, style_.textAttr); }

  // The not-ready notice until a key: true to check again, false (ESC) to
  // leave.
  bool tryAgain() {
    messageBeep(style_);
    clearNoticeRow();
    textScreen().putText(row(noticeRow), textColumn, style_.accentAttr, print_text::textPrinterNotReady);
    const KeyCode key = readAnswerKey();
    clearNoticeRow();
    return !isEscKey(key);
  }

  const WidgetStyle& style_;
  ConfigRecord& config_;
  int up_ = 0;  // rows the window stands above its place on 25 rows
};

}  // namespace

PrintEnd printMessage(const WidgetStyle& style, ConfigRecord& config, const PrintedMessage& message,
                      const PrinterTarget& target, PrinterWaits waits) {
  PrintWindow w(style, config);
  WindowSave window = w.open();
  if (!window) return PrintEnd::NoWindow;
  PrintEnd end = PrintEnd::Left;
  if (w.settle()) end = w.send(buildPrintJob(printSettingsOf(config), message), target, waits);
  textScreen().closeWindow(window);
  return end;
}

}  // namespace kiro

#pragma once

#include <cstdint>

#include "config/settings.h"
#include "platform/input/edit_field.h"
#include "platform/input/key_code.h"
#include "print/command_set.h"

// The print settings of KIRO.CFG: their ranges, which combinations the paper
// allows, and the editing rules of the print window, as plain functions and
// one small state machine so that the window itself only draws and reads
// keys.
namespace kiro {

enum class PaperSize : std::uint8_t { A4 = 0, B5 = 1, B4 = 2, Continuous10 = 3, Continuous15 = 4 };
enum class Orientation : std::uint8_t { Portrait = 0, Landscape = 1 };

// linesPerPage is edited in two digits; fewer than three lines leave no
// room for a page of text under the two-line headers.
inline constexpr std::uint8_t minLinesPerPage = 3;
inline constexpr std::uint8_t maxLinesPerPage = 99;

// The print fields of ConfigRecord as a job uses them.
struct PrintSettings {
  CommandSet commandSet = CommandSet::PcPr;
  PaperSize paper = PaperSize::A4;
  Orientation orientation = Orientation::Portrait;
  CharSize charSize = CharSize::Normal;
  bool twoColumn = false;
  std::uint8_t linesPerPage = 96;
  std::uint8_t leftMarginMm = 20;
};

// The stored print fields, each value outside its range taken as the
// nearest valid one (a choice past its last as the last, linesPerPage
// within 3..99, leftMarginMm at most 20). Nothing else is changed: a stored
// twoColumn of 1 stays 1 whatever the paper.
PrintSettings printSettingsOf(const ConfigRecord& config);

// The same correction written back into the record's fields, so that the
// window shows the values a job would use.
void normalisePrintSettings(ConfigRecord& config);

// 10- and 15-inch continuous paper.
constexpr bool isContinuous(PaperSize p) { return p == PaperSize::Continuous10 || p == PaperSize::Continuous15; }

// The orientation continuous paper always has: portrait for 10-inch,
// landscape for 15-inch. Cut sheets keep the one chosen.
Orientation orientationFor(PaperSize paper, Orientation chosen);

// Whether two columns fit the paper: A4 or 10-inch with condensed
// characters; B5 in landscape with condensed characters; B4 or 15-inch in
// landscape or with condensed characters.
bool twoColumnOffered(PaperSize paper, Orientation orientation, CharSize size);

// The rows of the print window that are edited, top to bottom.
enum class SettingsRow : std::uint8_t { Printer, Paper, Orientation, CharSize, TwoColumn, LinesPerPage, LeftMargin };

// What the window does after a key.
enum class EditStep : std::uint8_t {
  Edit,           // go on with row() (it may be the same row)
  StartQuestion,  // the margin was accepted: ask whether to start again
  Leave,          // ESC: leave without printing; the changes made stay
};

// The editing of the print window over the record's fields, changed in
// place (there is no undo). Starts at the printer row.
class PrintSettingsEditor {
 public:
  // Corrects out-of-range stored values first (normalisePrintSettings).
  explicit PrintSettingsEditor(ConfigRecord& config);

  SettingsRow row() const { return row_; }
  // The rows edited with the number editor rather than by choices.
  bool editsNumber() const { return row_ == SettingsRow::LinesPerPage || row_ == SettingsRow::LeftMargin; }
  // Back to the printer row (a No at the start question).
  void restart() { row_ = SettingsRow::Printer; }

  // A key on a choice row: LEFT and RIGHT change the choice, UP goes back,
  // DOWN and RETURN accept and go on, ESC leaves; other keys do nothing.
  // Accepting 10- or 15-inch paper sets its orientation and skips that
  // row; accepting the character size skips the two-column row, with
  // twoColumn set to 0, when two columns do not fit the paper.
  EditStep onKey(KeyCode key);

  // The end of the number editor on LinesPerPage or LeftMargin: the value
  // typed and the key that ended the input (Return, Up, Down or Esc). ESC
  // leaves and stores nothing; otherwise the value is stored, lines per page
  // raised to 3 at least. A margin above 20 is refused: the row stays, to be
  // edited again.
  EditStep onNumber(std::uint32_t value, ExitKey key);

 private:
  bool twoColumnFits() const;
  void goDownFromCharSize();

  ConfigRecord& config_;
  SettingsRow row_ = SettingsRow::Printer;
};

}  // namespace kiro

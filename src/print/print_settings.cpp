/*
 * Turns the stored print fields into values a job can use, and moves an editor through the rows
 * that change them. Both paths share the same range helpers, so what is edited and what is printed
 * agree. The editor works directly on the caller's record, which must outlive it. Keys go to onKey
 * on choice rows and finished numbers to onNumber on the two number rows; each ignores calls meant
 * for the other.
 */
#include "print/print_settings.h"

#include <algorithm>

namespace kiro {
namespace {

std::uint8_t atMost(std::uint8_t v, std::uint8_t last) { return std::min(v, last); }

// Limiting the value before the cast keeps it a declared enumerator: a stored 9 becomes 4,
// Continuous15.
PaperSize paperOf(const ConfigRecord& c) { return static_cast<PaperSize>(atMost(c.paperSize, 4)); }
Orientation orientationOf(const ConfigRecord& c) { return static_cast<Orientation>(atMost(c.paperOrientation, 1)); }
CharSize charSizeOf(const ConfigRecord& c) { return static_cast<CharSize>(atMost(c.charSize, 1)); }

// LEFT takes the first choice, RIGHT the second (the two-choice rows).
void chooseOfTwo(std::uint8_t& field, std::uint8_t scan) {
  if (scan == ScanLeft) field = 0;
  else if (scan == ScanRight) field = 1;
}

}  // namespace

PrintSettings printSettingsOf(const ConfigRecord& c) {
  PrintSettings s;
  s.commandSet = selectCommandSet(c.printerType);
  s.paper = paperOf(c);
  s.orientation = orientationOf(c);
  s.charSize = charSizeOf(c);
  s.twoColumn = c.twoColumn != 0;
  s.linesPerPage = std::clamp(c.linesPerPage, minLinesPerPage, maxLinesPerPage);
  s.leftMarginMm = atMost(c.leftMarginMm, maxLeftMarginMm);
  return s;
}

// Going through printSettingsOf keeps one set of range rules. Any nonzero twoColumn comes back as
// 1, which the editor needs because it uses the field as a choice of 0 or 1.
void normalisePrintSettings(ConfigRecord& c) {
  PrintSettings s = printSettingsOf(c);
  c.printerType = static_cast<std::uint8_t>(s.commandSet);
  c.paperSize = static_cast<std::uint8_t>(s.paper);
  c.paperOrientation = static_cast<std::uint8_t>(s.orientation);
  c.charSize = static_cast<std::uint8_t>(s.charSize);
  c.twoColumn = s.twoColumn ? 1 : 0;
  c.linesPerPage = s.linesPerPage;
  c.leftMarginMm = s.leftMarginMm;
}

Orientation orientationFor(PaperSize paper, Orientation chosen) {
  if (paper == PaperSize::Continuous10) return Orientation::Portrait;
  if (paper == PaperSize::Continuous15) return Orientation::Landscape;
  return chosen;
}

bool twoColumnOffered(PaperSize paper, Orientation orientation, CharSize size) {
  bool condensed = size == CharSize::Condensed;
  bool landscape = orientation == Orientation::Landscape;
  switch (paper) {
    case PaperSize::A4:
    case PaperSize::Continuous10:
      return condensed;
    case PaperSize::B5:
      return landscape && condensed;
    case PaperSize::B4:
    case PaperSize::Continuous15:
      return landscape || condensed;
  }
  // Reached only by a value that is none of the enumerators.
  return false;
}

PrintSettingsEditor::PrintSettingsEditor(ConfigRecord& config) : config_(config) { normalisePrintSettings(config_); }

EditStep PrintSettingsEditor::onKey(KeyCode key) {
  if (editsNumber()) return EditStep::Edit;
  if (isEscKey(key)) return EditStep::Leave;
  std::uint8_t scan = scanCode(key);
  bool forward = isReturnKey(key) || scan == ScanDown;
  bool back = scan == ScanUp;
  switch (row_) {
    case SettingsRow::Printer:
      chooseOfTwo(config_.printerType, scan);
      if (forward) row_ = SettingsRow::Paper;
      break;
    case SettingsRow::Paper:
      // The choice stops at either end instead of wrapping round.
      if (scan == ScanLeft && config_.paperSize > 0) --config_.paperSize;
      else if (scan == ScanRight && config_.paperSize < 4) ++config_.paperSize;
      if (back) row_ = SettingsRow::Printer;
      if (forward) {
        PaperSize paper = paperOf(config_);
        // For continuous paper the forced orientation overwrites the stored one, so a later change
        // to a cut sheet starts from it. Cut sheets get their own value back unchanged.
        config_.paperOrientation = static_cast<std::uint8_t>(orientationFor(paper, orientationOf(config_)));
        row_ = isContinuous(paper) ? SettingsRow::CharSize : SettingsRow::Orientation;
      }
      break;
    case SettingsRow::Orientation:
      chooseOfTwo(config_.paperOrientation, scan);
      if (back) row_ = SettingsRow::Paper;
      if (forward) row_ = SettingsRow::CharSize;
      break;
    case SettingsRow::CharSize:
      chooseOfTwo(config_.charSize, scan);
      // Going up skips the orientation row for continuous paper just as going down does, so its
      // forced orientation cannot be edited.
      if (back) row_ = isContinuous(paperOf(config_)) ? SettingsRow::Paper : SettingsRow::Orientation;
      if (forward) goDownFromCharSize();
      break;
    case SettingsRow::TwoColumn:
      chooseOfTwo(config_.twoColumn, scan);
      if (back) row_ = SettingsRow::CharSize;
      if (forward) row_ = SettingsRow::LinesPerPage;
      break;
    case SettingsRow::LinesPerPage:
    case SettingsRow::LeftMargin:
      break;
  }
  return EditStep::Edit;
}

EditStep PrintSettingsEditor::onNumber(std::uint32_t value, ExitKey key) {
  if (!editsNumber()) return EditStep::Edit;
  if (key == ExitKey::Esc) return EditStep::Leave;
  bool back = key == ExitKey::Up;
  if (row_ == SettingsRow::LinesPerPage) {
    // The clamp runs on the full 32-bit value before narrowing: 300 becomes 99, whereas casting
    // first would give 44.
    config_.linesPerPage = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(value, minLinesPerPage, maxLinesPerPage));
    // UP must not land on the two-column row when the paper does not allow it, so it then goes one
    // row further.
    row_ = !back ? SettingsRow::LeftMargin : twoColumnFits() ? SettingsRow::TwoColumn : SettingsRow::CharSize;
    return EditStep::Edit;
  }
  // Checked before UP is looked at, so a margin of 25 holds the row whichever key ended the input,
  // except ESC.
  if (value > maxLeftMarginMm) return EditStep::Edit;
  config_.leftMarginMm = static_cast<std::uint8_t>(value);
  if (back) {
    row_ = SettingsRow::LinesPerPage;
    return EditStep::Edit;
  }
  return EditStep::StartQuestion;
}

bool PrintSettingsEditor::twoColumnFits() const {
  return twoColumnOffered(paperOf(config_), orientationOf(config_), charSizeOf(config_));
}

void PrintSettingsEditor::goDownFromCharSize() {
  if (twoColumnFits()) {
    row_ = SettingsRow::TwoColumn;
    return;
  }
  // Clears a 1 left from an earlier combination, such as condensed A4 changed back to normal size,
  // which the skipped row would give no chance to correct.
  config_.twoColumn = 0;
  row_ = SettingsRow::LinesPerPage;
}

}  // namespace kiro

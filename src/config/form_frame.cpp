/*
 * Sets up and takes down what the forms borrow: the table of exit keys, the graphics plane, the
 * text screen and the hint window. FormExits, PlaneSnapshot and FormScreen take the old state when
 * made and put it back when they go, so nested ones must end in reverse order. FormHint only works
 * out its place when made, and draws its window on open().
 */
#include "config/form_frame.h"

#include "config/settings.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/text_screen.h"
#include "ui/message_box.h"
#include "ui/window_place.h"

namespace kiro {

bool isConfirmKey(KeyCode k) { return k == KeyF10 || k == KeyF9; }

bool confirmPressed() { return exitPressed()[ExitKey::F10] || exitPressed()[ExitKey::F9]; }

// The table is copied before setOnly replaces it. Keys a form enables later, such as Up, are
// undone too, because the destructor assigns the whole table.
FormExits::FormExits(std::initializer_list<ExitKey> keys) : before_(exitEnabled()) {
  exitEnabled().setOnly(keys);
  if (exitEnabled()[ExitKey::F10]) exitEnabled()[ExitKey::F9] = 1;
}

FormExits::~FormExits() { exitEnabled() = before_; }

// The height is kept so that the restore walks exactly the pixels stored here, row by row.
PlaneSnapshot::PlaneSnapshot() : height_(graphics().height()) {
  const GraphicsPlane& g = graphics();
  pixels_.resize(static_cast<std::size_t>(height_) * graphicsWidth);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < graphicsWidth; ++x) pixels_[static_cast<std::size_t>(y) * graphicsWidth + x] = g.pixel(x, y);
}

PlaneSnapshot::~PlaneSnapshot() {
  GraphicsPlane& g = graphics();
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < graphicsWidth; ++x) g.setPixel(x, y, pixels_[static_cast<std::size_t>(y) * graphicsWidth + x]);
}

// plane_ is a member, so its pixels are taken before this body draws anything. If saveScreen
// fails, open_ stays false and the destructor leaves the text screen alone.
FormScreen::FormScreen(const char* title) {
  TextScreen& s = textScreen();
  if (!s.saveScreen()) return;
  open_ = true;
  s.clearScreen();
  s.putText(2, 1, settings().textAttr, title);
  showEndKeyRow();
}

FormScreen::~FormScreen() {
  if (open_) textScreen().restoreScreen();
}

// row_ depends on framed_, which must stay declared before it. A top of 20 with no shift gives row
// 21.
FormHint::FormHint(const HintPlace& place)
    : place_(place),
      framed_(windowClearsRows(place.top, place.bottom, place.lastFieldRow)),
      row_(framed_ ? place.top + 1 + windowRowShift(place.top, place.bottom) : place.unframedRow) {}

void FormHint::open() {
  if (!framed_) return;
  // One frame row above and one below the lines: row 21 with one line gives rows 20 to 22.
  window_ = textScreen().openWindow(WindowRect{static_cast<std::uint8_t>(place_.left), static_cast<std::uint8_t>(row_ - 1),
                                               static_cast<std::uint8_t>(place_.right),
                                               static_cast<std::uint8_t>(row_ + place_.lines), settings().accentAttr});
}

// Lines without a frame have no saved window to bring back what they covered, so they are blanked
// here.
void FormHint::clear() const {
  for (int i = 0; i < place_.lines; ++i) textScreen().clearCells(row_ + i, place_.column, place_.cells, AttrWhite);
}

void blankKeyRow() {
  hideKeyButtons();
  clearKeyLabelRow();
}

void showEndKeyRow() {
  paintKeyButtons(widgetStyle());
  drawKeyLabelRow(widgetStyle(), formEndLabels);
}

void saveSettingsFromForm() {
  Status st = saveSettingsAsking();
  if (st) return;
  const ErrorCode code = st.error().code;
  // Only these two codes set skipShown; the notice below is shown for every failure.
  if (code == ErrorCode::AccessDenied || code == ErrorCode::BadInput) settings().skipShown = true;
  showMessageBox(widgetStyle(), settingsSaveNotice(st.error()));
}

}  // namespace kiro

#include "ui/progress_window.h"

#include "platform/screen/display.h"

namespace kiro {

ProgressWindow::ProgressWindow(const WidgetStyle& style, std::uint8_t left, std::uint8_t right, std::uint8_t textColumn,
                               std::string_view text) {
  TextScreen& s = textScreen();
  window_ = s.openWindow(WindowRect{left, 10, right, 12, style.titleAttr});
  if (!window_) return;
  s.putText(11, textColumn, style.accentAttr | AttrBlink, text);
  presentScreen();  // the notice stands while the work runs, before any key wait
}

}  // namespace kiro

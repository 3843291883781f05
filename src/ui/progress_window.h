#pragma once

#include <cstdint>
#include <string_view>

#include "platform/screen/text_screen.h"
#include "ui/widget_style.h"

// The small window that stands while an operation runs ("只今、検索中"):
// rows 10 to 12, framed in titleAttr, the text blinking in accentAttr on
// row 11, shown at once. It closes when it goes out of scope.
namespace kiro {

class ProgressWindow {
 public:
  ProgressWindow(const WidgetStyle& style, std::uint8_t left, std::uint8_t right, std::uint8_t textColumn,
                 std::string_view text);

  // False when there was no memory for the window (the text is not shown).
  bool isOpen() const { return window_.isOpen(); }
  explicit operator bool() const { return isOpen(); }

 private:
  WindowSave window_;
};

}  // namespace kiro

#pragma once

#include <cstdint>
#include <span>

#include "ui/widget_style.h"

// Help windows: a framed window of key descriptions that waits for any key
// (the keys typed ahead dropped first) and closes.
namespace kiro {

struct HelpWindow {
  std::uint8_t left = 18;
  std::uint8_t top = 6;
  std::uint8_t right = 61;
  std::uint8_t bottom = 20;
  std::uint8_t captionColumn = 0;      // "<< KIRO HELP >>" on the top frame row in accentAttr; 0: none
  std::uint8_t lineColumn = 20;        // the lines, one per row from row top + 1, in textAttr
  std::span<const char* const> lines;  // Shift JIS; "" leaves a row blank
  const char* closingLine = nullptr;  // a line after them in accentAttr, blinking ("任意のキーを押して下さい")
};

// Shows `help` framed in titleAttr until a key is pressed. On a screen too
// short for it the window moves up to end above the function-key row. False
// (nothing shown, no key read) when the window cannot be opened.
bool showHelpWindow(const WidgetStyle& style, const HelpWindow& help);

}  // namespace kiro

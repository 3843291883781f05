#pragma once

#include <cstdint>
#include <string_view>

#include "ui/widget_style.h"

// Notices: a framed one-line window on rows 10 to 12 with a beep, that waits
// for any key and closes. The keys typed ahead are dropped before the wait,
// so that a burst typed before the notice appeared cannot dismiss it unseen.
namespace kiro {

enum class NoticeFrame : std::uint8_t { Title, Accent };  // the frame in titleAttr or accentAttr
enum class NoticeText : std::uint8_t { Steady, Blinking };

// Where a notice stands: the window's frame columns (rows 10 to 12) and the
// column of its text on row 11.
struct NoticeBox {
  std::uint8_t left = 19;
  std::uint8_t right = 60;
  std::uint8_t textColumn = 21;
  NoticeText text = NoticeText::Steady;
  NoticeFrame frame = NoticeFrame::Title;
};

// Beeps (unless the style is Silent), opens the window, writes `text`
// (Shift JIS) at row 11 in accentAttr, waits for any key and closes the
// window. Cannot fail: without memory for the window the text is still
// shown, unframed.
void showNotice(const WidgetStyle& style, const NoticeBox& box, std::string_view text);

// The notice of the title list's commands: columns 19 to 60, the text
// blinking at column 21.
void showMessageBox(const WidgetStyle& style, std::string_view text);

}  // namespace kiro

#pragma once

#include <cstdint>
#include <string_view>

#include "ui/widget_style.h"

// Questions in a framed one-line window on rows 10 to 12, such as
// "ＫＩＲＯを終了します( Y or N) --> [Y]". The keys typed ahead are dropped
// before the question waits, so that a burst cannot answer it.
namespace kiro {

// The window's frame columns, the column of the question on row 11 and the
// column of the answer letter inside its "[Y]".
struct QuestionBox {
  std::uint8_t left = 19;
  std::uint8_t right = 60;
  std::uint8_t textColumn = 21;
  std::uint8_t answerColumn = 56;
};

// Opens the window (frame titleAttr), writes `text` in accentAttr, beeps
// (unless Silent) and asks yes or no (askYesNo: Y or RETURN yes, N or ESC
// no, the letter written in its brackets); closes the window.
bool askInWindow(const WidgetStyle& style, const QuestionBox& box, std::string_view text);

enum class Reply : std::uint8_t { Yes, No, Cancel };

// The same window for a question that ESC takes back: Y or RETURN Yes, N No,
// ESC Cancel; any other key beeps (unless Silent) and the wait goes on. A
// block cursor stands on the answer letter, which is left as it is.
Reply askWithCancel(const WidgetStyle& style, const QuestionBox& box, std::string_view text);

// The answer of askWithCancel without its window, for a window of the
// caller's: drops the keys typed ahead, then takes Y or RETURN as Yes, N as
// No, ESC as Cancel; any other key beeps (unless Silent).
Reply readYesNoCancel(const WidgetStyle& style);

}  // namespace kiro

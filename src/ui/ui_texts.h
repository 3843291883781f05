#pragma once

// Screen texts the widgets share, Shift JIS.
namespace kiro::ui_text {

inline constexpr char textHelpCaption[] = "<< KIRO HELP >>";  // << KIRO HELP >>

}  // namespace kiro::ui_text

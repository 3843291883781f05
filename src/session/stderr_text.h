#pragma once

#include <string_view>

// Messages on standard error: the program's Shift JIS texts converted to the
// locale's UTF-8, and the banner that opens the fatal messages and the usage
// text.
namespace kiro {

// The banner (Shift JIS): CR LF LF, ESC "[21m", "  ===== ＫＩＲＯ version
// 0.5    ", the makers' notice, " =====", CR LF LF, ESC "[0m".
std::string_view fatalBanner();

// The banner alone on standard error (its colour sequences only when
// standard error is a terminal).
void writeBannerToStderr();

// Writes Shift JIS text to standard error as UTF-8. A failed write is
// dropped: there is nowhere else to report it.
void writeStderrText(std::string_view sjis);

}  // namespace kiro

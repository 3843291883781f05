#pragma once

#include <string_view>

// The one fatal exit.
namespace kiro {

// The banner that opens every fatal message and the usage text (Shift JIS):
// CR LF LF, ESC "[21m", "  ===== ＫＩＲＯ version 0.5    ", the makers'
// notice, " =====", CR LF LF, ESC "[0m".
std::string_view fatalBanner();

// Closes KIRO.CFG and KIRO.ID, runs the shutdown (the terminal given back),
// writes the banner and `message` (Shift JIS) to standard error converted
// to UTF-8, and exits with code 1.
[[noreturn]] void fatalEnd(std::string_view message);

// The messages of the fatal ends (Shift JIS, with their CR LF LF).
std::string_view diskFatalMessage();   // "  ディスクの致命的エラーにより終了しました"
std::string_view memoryFatalMessage(); // "  メモリ不足のため強制終了しました"

// The banner alone on standard error (its colour sequences only when
// standard error is a terminal).
void writeBannerToStderr();

// Writes Shift JIS text to standard error as UTF-8.
void writeStderrText(std::string_view sjis);

}  // namespace kiro

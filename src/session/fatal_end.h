#pragma once

#include <string_view>

// The one fatal exit.
namespace kiro {

// Closes KIRO.CFG and KIRO.ID, runs the shutdown (the terminal given back),
// writes the banner and `message` (Shift JIS) to standard error converted
// to UTF-8, and exits with code 1.
[[noreturn]] void fatalEnd(std::string_view message);
// The same, and then `detail` (host text such as "path: reason") on a line
// of its own as "kiro: detail", its control bytes (C0, DEL, C1) shown as
// '?'. An empty detail adds nothing.
[[noreturn]] void fatalEnd(std::string_view message, std::string_view detail);

// The messages of the fatal ends (Shift JIS, with their CR LF LF).
std::string_view diskFatalMessage();   // "  ディスクの致命的エラーにより終了しました"
std::string_view memoryFatalMessage(); // "  メモリ不足のため強制終了しました"

}  // namespace kiro

#pragma once

#include <string>

#include "ui/widget_style.h"

// The title list's Exec key: one command line for the shell, or an
// interactive shell for an empty line.
namespace kiro {

// The line last run with Exec (Shift JIS, at most 37 bytes): empty when the
// program starts, kept for the run, never saved.
std::string& lastDosCommand();

// The dialog ("コマンドを入力して下さい") over the function-key row, the
// line edited from lastDosCommand; ESC leaves with nothing run. RETURN
// stores the line and runs it with the terminal handed over and the pause
// after it (an empty line: the interactive shell, no pause); an interpreter
// that cannot be started gives "MS-DOS コマンドの実行に失敗しました". The
// caller redraws nothing: the screen comes back as it was.
void execDosCommand(const WidgetStyle& style);

}  // namespace kiro

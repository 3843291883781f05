#pragma once

#include <string>

#include "msgops/title_output.h"

// The title output of the title list: Title (SHIFT+f4) writes the list's
// title lines, Tag (SHIFT+f5) each with the log's path and the message's
// line number in front, for editors that jump to a file's line.
namespace kiro {

class TitleStore;

// Runs the output-file dialog ("出力先ファイル名を指定して下さい") at writeDir or
// the log's directory, then writes the line of every record the list shows,
// in its order, that is neither cut nor deleted (writeTitleOutput, the
// same bytes as `kiro --list`), with "只今、タイトルを出力中" standing while it
// writes and "タイトル出力は正常に終了しました" once the file is closed. A write
// or a close that fails shows "ディスクの容量不足のため処理を中断します" and
// removes the file when the dialog made it; a file that existed keeps what
// was appended. The title list calls it only when a record of the list is
// left to write, and redraws its page afterwards.
void writeTitles(const TitleStore& store, const std::string& logPath, TitleOutputForm form);

}  // namespace kiro

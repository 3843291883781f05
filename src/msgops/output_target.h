#pragma once

#include <string>
#include <string_view>

#include "ui/output_file_dialog.h"

// What Copy, Cut and the title output share around the output-file dialog.
namespace kiro {

// The dialog's request for a command writing beside the log `logPath`:
// the prompt; the default directory, writeDir when it is set (the Shift JIS
// the settings screen holds, as the file system's bytes) else the log's
// own directory; and the files no output may go to: the log itself,
// KIRO.CFG and KIRO.ID.
OutputFileRequest outputFileRequest(std::string_view prompt, const std::string& logPath);

// The notice of an output that could not be written: the frame on columns
// 18 to 61, the text at column 20, a beep (unless beepOff), any key.
void showOutputFailure(std::string_view text);

}  // namespace kiro

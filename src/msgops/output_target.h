#pragma once

#include <string>
#include <string_view>

#include "ui/output_file_dialog.h"

// What Copy, Cut, the title output and the editor launch share around the
// output-file dialog.
namespace kiro {

// The dialog's request for a command writing beside the log `logPath`:
// the prompt; the default directory, the directory setting `dirSetting`
// (a settings field, Shift JIS as typed, converted to the file system's
// bytes) when it is set and names a host path, else the log's own
// directory; and the files no output may go to: the log itself, KIRO.CFG
// and KIRO.ID.
OutputFileRequest outputFileRequest(std::string_view prompt, const std::string& logPath, std::string_view dirSetting);

// The same at writeDir, the directory of Copy, Cut and the title output.
OutputFileRequest outputFileRequest(std::string_view prompt, const std::string& logPath);

// The notice of an output that could not be written: the frame on columns
// 18 to 61, the text at column 20, a beep (unless beepOff), any key.
void showOutputFailure(std::string_view text);

}  // namespace kiro

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/dos/file_io.h"
#include "ui/widget_style.h"

// The output-file dialog of Copy, Cut, the title output and the editor
// launch: a window on rows 10 to 14 with the caller's prompt and an edit
// line holding a directory and a proposed name from it, which UP and DOWN
// step through. RETURN takes the text as the file to write:
//   - a name ending in '/', or the name of a directory, lists that
//     directory and the dialog stays open;
//   - an existing file is opened and appended to, over a trailing 0x1A;
//   - any other name is created, exclusively, with 0666 less the umask;
//   - a file that cannot be opened, refused or created beeps and the
//     directory is listed again. An existing file is never emptied or
//     replaced.
// ESC cancels. HELP shows the dialog's help window.
//
// Host names: the list holds the directory's entries in the byte order of
// their names, directories with a '/' behind them, without the names that
// begin with '.' and without those the screen cannot show (control bytes,
// no Shift JIS form). The edit line holds Shift JIS; what is typed is
// converted to the file system's bytes (UTF-8), so names keep their case
// and their characters. A relative name is taken relative to the directory
// shown. The edit line shows 54 cells and scrolls for longer paths.
//
// Refused as a destination, so that nothing the session holds can be
// overwritten by an append: the files named in `refused` (the log being
// read, KIRO.CFG, KIRO.ID) by device and inode whatever name reaches them,
// a FIFO, device, socket or directory (never opened so that it blocks), and
// a symbolic link as the last part of the name that the user does not own.
namespace kiro {

struct OutputFileRequest {
  std::string_view prompt;           // Shift JIS, at row 11 column 13
  std::string directory;             // the default directory, a host path ending in '/'
  std::vector<std::string> refused;  // host paths of files that may not be written
};

// The file chosen, open for reading and writing, positioned where the
// first byte written goes: the end of an existing file, or over its
// trailing 0x1A. The caller owns the descriptor.
struct OutputFile {
  UniqueFd fd;
  std::string path;      // the host path opened or created
  bool created = false;  // made by the dialog: it did not exist before
};

// Runs the dialog; Cancelled for ESC, or when the window cannot be opened
// (no message). The function-key row is blank while it runs; the window is
// closed again and the caller redraws what it needs.
Result<OutputFile> runOutputFileDialog(const WidgetStyle& style, const OutputFileRequest& request);

// The most bytes of Shift JIS the edit line holds: a host path.
inline constexpr std::uint16_t outputPathCapacity = 4095;

}  // namespace kiro

#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "msgops/editor_launch.h"
#include "ui/widget_style.h"

// Choosing the response file of the editor launch. This is the plain form
// until the output-file dialog of Copy and Cut exists (its name list and
// help): the prompt and one edit line that starts with the default
// directory; its result has the dialog's shape, so the launch will take
// the dialog's result in its place.
namespace kiro {

// Opens `name` (a host path) for appending as the output-file dialog does:
// an existing regular file is opened for reading and writing at its end, or
// over its last byte when that is the end-of-file mark 0x1A; a missing one
// is made (created = true). Fails for a directory or a file that cannot be
// opened or made.
Result<ResponseFile> openResponseFile(const std::string& name);

// The window (columns 10 to 69, rows 10 to 14) with "編集するファイル名を
// 指定して下さい" and the edit line holding `defaultDir` (a host path ending
// in '/'). RETURN opens the name typed (a name that cannot be opened beeps
// and the edit goes on); ESC gives nothing.
std::optional<ResponseFile> askResponseFile(const WidgetStyle& style, const std::string& defaultDir);

}  // namespace kiro

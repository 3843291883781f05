#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

// The settings hold the directories and the editor's command as Shift JIS,
// as they are typed on the settings screens and stored in KIRO.CFG; the file
// system's names are UTF-8. Every use of such a setting goes through these,
// so that a directory typed in Japanese is the directory of that name.
namespace kiro {

// The field (up to its first NUL) in the file system's bytes. BadInput when
// a byte or pair has no character (a lone lead byte, an unassigned code):
// such a setting names nothing on the host, and guessing a name for it
// could reach some other file.
Result<std::string> hostFormOfSetting(std::string_view field);

// A directory setting as a host directory: empty for an empty field,
// otherwise its host form ending in '/'. Fails as hostFormOfSetting.
Result<std::string> hostDirOfSetting(std::string_view field);

}  // namespace kiro

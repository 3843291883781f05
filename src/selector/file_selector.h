#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kiro {

// Why runFileSelector gave no file (the numbers of the session's checks).
enum class SelectorFailure : std::uint8_t {
  Escaped = 1,   // the user left with ESC
  NoMemory = 2,  // no memory for the entry list or a window
};

// The reason behind a failed runFileSelector: ErrorCode::Cancelled is
// Escaped, anything else NoMemory.
SelectorFailure selectorFailure(const Error& error);

// The file selector window. `start` is a directory or a pattern (made full
// with expandPath), `lastFileName` the name the cursor starts on (may be
// empty), `sortByName` sorts every listing ascending by the last key chosen
// in its sort dialog. The attributes are those the window writes with
// (textAttr and accentAttr). Success: the full host path of the chosen file.
// Failure: ErrorCode::Cancelled on ESC, ErrorCode::OutOfMemory when the list
// or a window could not be had.
Result<std::string> runFileSelector(std::string_view start, std::string_view lastFileName, bool sortByName,
                                    std::uint8_t normalAttr, std::uint8_t highlightAttr);
// The same with the attributes of the settings (textAttr, accentAttr).
Result<std::string> runFileSelector(std::string_view start, std::string_view lastFileName, bool sortByName);

}  // namespace kiro

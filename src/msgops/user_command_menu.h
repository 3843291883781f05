#pragma once

#include <optional>

#include "config/settings.h"
#include "ui/widget_style.h"

namespace kiro {

// The list of the 26 user commands (F12, GRPH held): a framed window with
// the letters and the entries of `config`, and the letter chosen with GRPH
// still held (readGrphLetter). The index 0-25 of that letter, or nothing
// when GRPH was let go without one. The window is closed either way.
std::optional<int> chooseUserCommand(const WidgetStyle& style, const ConfigRecord& config);

}  // namespace kiro

#pragma once

#include <string_view>
#include <vector>

#include "browser/message_viewer.h"
#include "print/page_layout.h"
#include "ui/command.h"

// Printing the message the viewer shows.
namespace kiro {

// The message as the print job takes it: the record's kind and title line,
// the viewer's header line, and every display line of `text`, the end line
// last. The views point into `record` and `text`, and `lines` holds them.
PrintedMessage printedMessageOf(const TitleRecord& record, const MessageText& text,
                                std::vector<std::string_view>& lines);

// f9: the print window over the message shown, with the settings of
// KIRO.CFG (changed in place) and the printer of KIRO_PRINTER. The window
// puts back what it covered, so the viewer stays as it was.
CommandOutcome printShownMessage(MessageViewer& viewer);

}  // namespace kiro

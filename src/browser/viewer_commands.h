#pragma once

#include "browser/message_viewer.h"
#include "ui/command.h"

namespace kiro {

using ViewerCommandTable = CommandTable<MessageViewer, ViewerNeed>;

// The viewer's key table: every key with what it needs, what a refused key
// shows and its command, and the GRPH hooks of the user commands.
const ViewerCommandTable& viewerCommands();

}  // namespace kiro

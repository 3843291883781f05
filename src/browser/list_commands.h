#pragma once

#include "browser/title_list.h"
#include "ui/command.h"

namespace kiro {

using ListCommandTable = CommandTable<TitleList, ListNeed>;

// The title list's key table: every key with what it needs, what a refused
// key shows and its command, and the GRPH hooks of the user commands.
const ListCommandTable& listCommands();

}  // namespace kiro

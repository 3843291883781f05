#pragma once

#include "browser/message_viewer.h"
#include "browser/title_list.h"
#include "ui/command.h"

// The keys that hand the terminal to a child program: Exec, the user
// commands (GRPH + letter, F12), the editor on a response and the ish
// decoder.
namespace kiro {

// f2 in the title list: the command dialog.
CommandOutcome execFromList(TitleList& list);
// GRPH + letter: that user command on the cursor title, or on the message
// shown.
CommandOutcome userCommandFromList(TitleList& list, char letter);
CommandOutcome userCommandFromViewer(MessageViewer& viewer, char letter);
// F12: the list of user commands, then the one chosen with its letter.
CommandOutcome userCommandListFromList(TitleList& list);
CommandOutcome userCommandListFromViewer(MessageViewer& viewer);
// SHIFT+RETURN in the viewer: the response file and the editor on it.
CommandOutcome editResponse(MessageViewer& viewer);
// f8 in the viewer: the ish decoder on the message shown.
CommandOutcome decodeShownIsh(MessageViewer& viewer);

}  // namespace kiro

#pragma once

#include "browser/message_viewer.h"
#include "ui/command.h"

// The viewer's chain keys and the step keys of the Grep key.
namespace kiro {

// SHIFT+f6 to SHIFT+f10: Jump, Back, Coment, Next and Root from the message
// shown; the message they lead to is shown (the list cursor goes with it),
// or the viewer stays after their notice.
CommandOutcome jumpFromViewer(MessageViewer& viewer);
CommandOutcome backFromViewer(MessageViewer& viewer);
CommandOutcome commentFromViewer(MessageViewer& viewer);
CommandOutcome nextCommentFromViewer(MessageViewer& viewer);
CommandOutcome rootFromViewer(MessageViewer& viewer);

// SHIFT+DOWN, SHIFT+UP: the next (previous) message of the list that holds
// the step keys' key is shown, with a beep; else the viewer stays after the
// not-found notice.
CommandOutcome findNextFromViewer(MessageViewer& viewer);
CommandOutcome findPreviousFromViewer(MessageViewer& viewer);

}  // namespace kiro

#pragma once

#include "browser/title_list.h"
#include "ui/command.h"

// The title list's Grep, its step keys and its narrowing keys.
namespace kiro {

// f6: the Grep dialog; on a hit the cursor goes to it with a beep.
CommandOutcome grepFromList(TitleList& list);
// SHIFT+DOWN, SHIFT+UP: the next (previous) title whose message holds the
// step keys' key; on a hit the cursor goes to it with a beep, else the
// list stays as it was.
CommandOutcome findNextFromList(TitleList& list);
CommandOutcome findPreviousFromList(TitleList& list);

// SHIFT+f6 to SHIFT+f10: the list narrowed to the cursor title's board,
// to the messages holding a keyword, to its author's ID, its date or its
// comment thread; the cursor stays on its title.
CommandOutcome narrowByBoard(TitleList& list);
CommandOutcome narrowByKeyword(TitleList& list);
CommandOutcome narrowById(TitleList& list);
CommandOutcome narrowByDate(TitleList& list);
CommandOutcome narrowByThread(TitleList& list);

}  // namespace kiro

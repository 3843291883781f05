#pragma once

namespace kiro {

// The user-command screen (SHIFT+f3 in the title list): the 26 command
// lines of GRPH+A to GRPH+Z edited on a copy of the record. After "Y" the
// copy is taken and the commands work at once; KIRO.CFG gets them at the
// end of the log session. ESC leaves the record as it was. f9 confirms as
// f10 does (terminals often keep F10), and the labels show both. Restores
// the screen it covered; does nothing when the screen cannot be saved.
void userCommandScreen();

}  // namespace kiro

#pragma once

namespace kiro {

// The start-up option screen (SHIFT+f1 in the title list): the seven option
// bytes of KIRO.CFG set with LEFT and RIGHT on a copy of the record; after
// "Y" the copy is taken and KIRO.CFG saved at once (a failed save says so),
// and the options take effect at the next start. ESC leaves the record and
// the file as they were. Restores the screen it covered; does nothing when
// the screen cannot be saved.
void startupOptionsScreen();

}  // namespace kiro

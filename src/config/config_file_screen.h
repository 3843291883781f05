#pragma once

namespace kiro {

// The KIRO.CFG screen (SHIFT+f2 in the title list): the handle, the member
// ID, the four directories, the editor path and the quote mark edited on a
// copy of the record. After "Y" the copy is taken, tidied
// (tidyConfigAfterEdit: the ID upper-cased, each directory ending in '/')
// and saved at once; a failed save says so and the record keeps the new
// values. ESC leaves the record and the file as they were. Directories are
// typed at most cfg::dirEditLength bytes long, so that the final '/' always
// fits. Restores the screen it covered; does nothing when the screen cannot
// be saved.
void configFileScreen();

}  // namespace kiro

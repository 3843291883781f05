#pragma once

#include <string>

namespace kiro {

// KIROSORT.TMP's directory: the one set here, else the program's private work
// directory. Tests point it at a directory of their own; "" resets it.
void setSortWorkDirectory(std::string dir);
// Full path of KIROSORT.TMP.
std::string sortWorkFilePath();

}  // namespace kiro

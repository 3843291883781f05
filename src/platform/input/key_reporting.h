#pragma once

#include <string_view>

namespace kiro {

// Terminal modes that make more keys tell their modifiers: xterm's
// modifyOtherKeys (level 2) and the progressive key reporting of newer
// terminals (disambiguate), both giving SHIFT+RETURN, CTRL and Alt keys as
// CSI sequences the key decoder reads. Terminals without them ignore the
// requests; the Linux console, which would take them for colour changes, is
// never sent them.
std::string_view keyReportingOn(std::string_view term);
std::string_view keyReportingOff(std::string_view term);

// Registers those modes with the terminal layer for TERM; call before
// openTerminal.
void requestKeyReporting();

}  // namespace kiro

/*
 * Empty bodies that let callers link while the terminal and its cursor stay untouched.
 */
#include "platform/screen/console_control.h"

namespace kiro {

void installFunctionKeys() {}
void restoreFunctionKeys() {}
void setShellExitKey() {}
void setStandardF10() {}
void consoleCursorPos(int, int) {}
void consoleCursorRight(int) {}
void consoleCursorLeft(int) {}

}  // namespace kiro

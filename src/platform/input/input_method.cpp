/*
 * Reports no input method and ignores requests to switch one.
 */
#include "platform/input/input_method.h"

namespace kiro {

std::uint8_t inputMethodType() { return 0x00; }
void detectInputMethod() {}
void inputMethodOn(int) {}
void inputMethodOff() {}

}  // namespace kiro

#pragma once

#include "ui/command.h"
#include "ui/key_label_row.h"
#include "ui/widget_style.h"

namespace kiro {

// The key of a key loop's pass: draws `normal` on the function-key row,
// `shifted` while SHIFT is held or latched (TAB), and takes the oldest key
// waiting; the keys typed after it stay for the next passes. CTRL+E, X, S,
// D, R, C, M come back as UP, DOWN, LEFT, RIGHT, ROLL DOWN, ROLL UP and
// RETURN; SHIFT with f1..f10, HOME, UP, DOWN and RETURN as their SHIFT
// keys; '?' as HELP; SPACE, ESC and RETURN by their character codes.
// GRPH with a letter key gives that letter; F12 with no key after it yet
// gives grphList (the latch stays for the GRPH list to use).
CommandKey takeCommandKey(const WidgetStyle& style, const KeyLabels& normal, const KeyLabels& shifted);

}  // namespace kiro

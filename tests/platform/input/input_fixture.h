#pragma once

#include <gtest/gtest.h>

#include "platform/input/edit_field.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_editor.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"

namespace kiro {

// A clean screen, a headless display counting beeps and a key script, with
// the keyboard's program-wide state put back to its start values.
class InputTest : public ::testing::Test {
 protected:
  InputTest() {
    textScreen().clearScreen();
    textScreen().cursorOff();
    setKeySource(&keys);
    clearKeyLatches();
    setShiftLatchHook(nullptr);
    insertMode() = true;
    exitEnabled().clear();
    exitPressed().clear();
  }
  ~InputTest() override {
    setKeySource(nullptr);
    setShiftLatchHook(nullptr);
    clearKeyLatches();
  }

  HeadlessDisplay display;
  ScriptedKeySource keys;
};

}  // namespace kiro

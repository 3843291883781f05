#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/input/keyboard.h"
#include "platform/input/scripted_key_source.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"
#include "ui/widget_style.h"

namespace kiro::test {

// A clean 25-row screen, a headless display counting beeps, scripted keys,
// and what the screen showed while a widget waited for its key.
class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    setScreenRows(25);
    textScreen().clearScreen();
    textScreen().cursorOff();
    clearKeyLatches();
    setShiftLatchHook(nullptr);
    setKeySource(&keys);
    display.onPresent = [this](const HeadlessDisplay& d) {
      shown.clear();
      for (int r = 0; r < d.rows(); ++r) shown += d.row(r) + "\n";
      shownSpans11 = d.attrSpans(11);
      shownSpans10 = d.attrSpans(10);
    };
  }
  ~UiTest() override {
    setKeySource(nullptr);
    clearKeyLatches();
    setScreenRows(25);
  }

  std::string rowNow(int r) {
    display.capture();
    return display.row(r);
  }

  HeadlessDisplay display;
  ScriptedKeySource keys;
  WidgetStyle style;  // 01h, 41h, 21h, beeps sound
  std::string shown;  // every row of the last frame presented
  std::string shownSpans10, shownSpans11;
};

}  // namespace kiro::test

#include "session/opening_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "browser/key_labels.h"
#include "config/settings.h"
#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"

namespace kiro {
namespace {

// Whether the first cell on `row` showing `glyph` has its text colour apart
// from what lies behind it.
bool readable(const HeadlessDisplay& d, int row, char32_t glyph) {
  for (int c = 0; c < screenColumns; ++c)
    if (d.cell(row, c).glyph == glyph) return !(d.foreground(row, c) == d.background(row, c));
  ADD_FAILURE() << "nothing to look at on row " << row;
  return false;
}

// Both palettes: the banner and the function-key labels on their buttons
// can be read. In monochrome every text is white, and so is colour 8.
TEST(OpeningScreen, BannerAndKeyLabelsStandOutInColourAndInMonochrome) {
  for (const std::uint8_t flags : {std::uint8_t{0}, option::monochrome}) {
    SCOPED_TRACE(flags ? "monochrome" : "colour");
    resetSettings();
    settings().session.optionFlags = flags;
    setScreenRows(25);
    textScreen().clearScreen();
    HeadlessDisplay display;
    drawOpeningScreen();
    drawKeyLabels(KeyLabelSet::TitleList);
    display.capture();
    int bannerRow = -1;
    for (int r = 0; r < 25; ++r)
      if (display.row(r).find("version 0.5") != std::string::npos) bannerRow = r;
    ASSERT_GE(bannerRow, 0);
    EXPECT_TRUE(readable(display, bannerRow, U'v'));
    EXPECT_TRUE(readable(display, 24, U'F'));  // "Filer" on its button
  }
}

}  // namespace
}  // namespace kiro

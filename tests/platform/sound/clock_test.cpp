/*
 * Draws the clock on a text screen and reads it back, partly through a headless display, then
 * checks that beep() reaches that display. The fixture feeds the clock from its own `now`, so a
 * test changes the time by assigning `now` and calling tickClock(). Because the source lambda
 * captures the fixture, TearDown must stop the clock and drop the source before the fixture is
 * destroyed.
 */
#include "platform/sound/clock.h"

#include <gtest/gtest.h>

#include "platform/screen/headless_display.h"
#include "platform/screen/text_screen.h"
#include "platform/sound/beep.h"

namespace kiro {
namespace {

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setScreenRows(25);
    textScreen().clearScreen();
    setClockSource([this] { return now; });
  }
  void TearDown() override {
    stopClock();
    setClockSource({});
  }
  ClockTime now{1999, 12, 31, 23, 59, 59};
};

TEST_F(ClockTest, ShowsTwoDigitYearsInItsSeventeenCells) {
  HeadlessDisplay d;
  startClock(2, 62, 0x01);
  d.capture();
  EXPECT_EQ(d.text(2, 62, 17), "99/12/31 23:59:59");
  // 62 + 17 + 1 cells make up the 80-column row: the clock owns columns 62 to 78, and column 79
  // keeps the background.
  EXPECT_EQ(d.attrSpans(2), "E1*62 01*17 E1*1");
  now = {2000, 1, 1, 0, 0, 0};
  tickClock();
  d.capture();
  EXPECT_EQ(d.text(2, 62, 17), "00/01/01 00:00:00");
  EXPECT_EQ(d.characterWord(2, 79), 0);
  EXPECT_TRUE(clockRunning());
  EXPECT_GT(clockTimeoutMs(), 0);
}

TEST_F(ClockTest, StoppedClockLeavesItsCellsAlone) {
  startClock(2, 62, 0x01);
  stopClock();
  textScreen().putText(2, 62, 0x41, "child program....");
  now.second = 58;
  tickClock();
  EXPECT_EQ(textScreen().readScreenText(2, 62, 17), "child program....");
  EXPECT_FALSE(clockRunning());
  EXPECT_EQ(clockTimeoutMs(), -1);
}

TEST_F(ClockTest, HostLocalTimeIsUsedWithoutASource) {
  setClockSource({});
  startClock(0, 0, 0x01);
  std::string shown = textScreen().readScreenText(0, 0, 17);
  ASSERT_EQ(shown.size(), 17u);
  EXPECT_EQ(shown[2], '/');
  EXPECT_EQ(shown[8], ' ');
  EXPECT_EQ(shown[14], ':');
  EXPECT_LE(clockTimeoutMs(), 1005);
}

TEST(Beep, SoundsThroughTheDisplay) {
  beep();  // no display: nothing happens
  HeadlessDisplay d;
  beep();
  beep();
  EXPECT_EQ(d.beepCount(), 2);
}

}  // namespace
}  // namespace kiro

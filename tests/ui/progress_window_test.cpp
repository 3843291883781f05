#include "ui/progress_window.h"

#include "ui_fixture.h"

namespace kiro::test {
namespace {

using ProgressWindowTest = UiTest;

// The window is on the terminal before the work starts (no key wait comes
// to present it) and goes when it goes out of scope.
TEST_F(ProgressWindowTest, ShownAtOnceAndClosedWithItsScope) {
  {
    ProgressWindow w(style, 31, 48, 34, "busy");
    EXPECT_TRUE(w.isOpen());
    EXPECT_NE(shown.find(std::string(31, ' ') + "│  busy"), std::string::npos) << shown;
    EXPECT_EQ(shownSpans11, "E1*31 21*1 E1*2 43*4 E1*10 21*1 E1*31");
  }
  EXPECT_EQ(rowNow(11), "");

  textScreen().failNextAllocation();
  const int presents = display.presentCount();
  ProgressWindow none(style, 31, 48, 34, "busy");
  EXPECT_FALSE(none.isOpen());
  EXPECT_EQ(display.presentCount(), presents);
}

}  // namespace
}  // namespace kiro::test

#include "ui/message_box.h"

#include "support/sjis_convert.h"
#include "ui_fixture.h"

namespace kiro::test {
namespace {

using MessageBoxTest = UiTest;

TEST_F(MessageBoxTest, TheNoticeStandsFramedOnRowsTenToTwelveUntilAKeyAndLeavesNothingBehind) {
  textScreen().putText(11, 0, 0x01, std::string(80, 'x'));
  struct Case {
    const char* name;
    NoticeBox box;
    MessageBeeps beeps;
    const char* spans11;  // row 11 while the notice waits
    int beepCount;
  };
  NoticeBox accent{22, 57, 24};
  accent.frame = NoticeFrame::Accent;
  const Case cases[] = {
      {"message box", NoticeBox{19, 60, 21, NoticeText::Blinking}, MessageBeeps::Sound,
       "01*19 21*1 E1*1 43*12 E1*27 21*1 01*19", 1},
      {"beepOff", NoticeBox{19, 60, 21, NoticeText::Blinking}, MessageBeeps::Silent,
       "01*19 21*1 E1*1 43*12 E1*27 21*1 01*19", 0},
      {"accent frame, steady text", accent, MessageBeeps::Sound, "01*22 41*1 E1*1 41*12 E1*21 41*1 01*22", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style.beeps = c.beeps;
    keys.key(KeySpace);
    const int before = display.beepCount();
    showNotice(style, c.box, sjis("コピーします"));
    EXPECT_EQ(display.beepCount() - before, c.beepCount);
    EXPECT_NE(shown.find("コピーします"), std::string::npos);
    EXPECT_EQ(shownSpans11, c.spans11);
    EXPECT_EQ(rowNow(11), std::string(80, 'x'));
    EXPECT_EQ(keys.remaining(), 0u);
  }
}

// A burst typed before the notice appeared (DEL, DEL, DEL with the notice
// coming up after the first) does not dismiss it unseen: the key pressed
// after it does.
TEST_F(MessageBoxTest, KeysTypedAheadDoNotAnswerANotice) {
  keys.typeAhead({KeyDel, KeyDel, KeyDel}).key(KeyReturn).key(KeyF1);
  EXPECT_EQ(readKey(), KeyDel);
  showMessageBox(style, "!");
  EXPECT_EQ(readKey(), KeyF1);
}

}  // namespace
}  // namespace kiro::test

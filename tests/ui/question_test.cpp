/*
 * Puts yes-or-no questions on the screen, answers them with scripted keys and checks the reply,
 * the beeps and that the window is gone afterwards. askInWindow gives a bool, so ESC counts as no;
 * askWithCancel tells ESC apart as Reply::Cancel. They also differ under MessageBeeps::Silent: the
 * first still beeps for a wrong key, the second does not.
 */
#include "ui/question.h"

#include <vector>

#include "support/sjis_convert.h"
#include "ui_fixture.h"

namespace kiro::test {
namespace {

using QuestionTest = UiTest;

const QuestionBox quitBox{19, 60, 21, 56};

TEST_F(QuestionTest, YesOrNoInAWindow) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    MessageBeeps beeps;
    bool yes;
    int beepCount;  // a wrong key's beep always sounds
  };
  // Each case expects one beep, but not the same one: with RETURN and ESC it is the question's
  // own, while under Silent the question is quiet and SPACE causes it.
  const Case cases[] = {
      {"RETURN", {KeyReturn}, MessageBeeps::Sound, true, 1},
      {"ESC", {KeyEsc}, MessageBeeps::Sound, false, 1},
      {"SPACE, then n", {KeySpace, makeKey(ScanN, 'n')}, MessageBeeps::Silent, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style.beeps = c.beeps;
    for (KeyCode k : c.keys) keys.key(k);
    const int before = display.beepCount();
    EXPECT_EQ(askInWindow(style, quitBox, sjis("ＫＩＲＯを終了します( Y or N) --> [Y]")), c.yes);
    EXPECT_EQ(display.beepCount() - before, c.beepCount);
    EXPECT_NE(shown.find("ＫＩＲＯを終了します( Y or N) --> [Y]"), std::string::npos);
    // The frame runs from column 19 to 60, which is 60 - 19 + 1 = 42 cells, after the 19 cells
    // left of it.
    EXPECT_EQ(shownSpans10.substr(0, 11), "E1*19 21*42");  // the frame in titleAttr
    EXPECT_EQ(rowNow(11), "");                             // closed
    EXPECT_FALSE(textScreen().cursor().visible);
  }
}

TEST_F(QuestionTest, AQuestionThatEscTakesBack) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    Reply reply;
    int beepCount;  // the question's own and one for each other key
  };
  const Case cases[] = {
      {"Y", {makeKey(ScanY, 'y')}, Reply::Yes, 1},
      {"RETURN", {KeyReturn}, Reply::Yes, 1},
      {"N", {makeKey(ScanN, 'N')}, Reply::No, 1},
      {"ESC", {KeyEsc}, Reply::Cancel, 1},
      {"other keys beep", {KeySpace, KeyDown, KeyEsc}, Reply::Cancel, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (KeyCode k : c.keys) keys.key(k);
    const int before = display.beepCount();
    EXPECT_EQ(askWithCancel(style, QuestionBox{17, 62, 19, 59}, "?"), c.reply);
    EXPECT_EQ(display.beepCount() - before, c.beepCount);
    EXPECT_EQ(rowNow(11), "");
  }
  // Under beepOff none of them sounds.
  style.beeps = MessageBeeps::Silent;
  // Under Sound this would be two beeps, the question's and SPACE's.
  keys.keys({KeySpace, KeyReturn});
  const int before = display.beepCount();
  EXPECT_EQ(askWithCancel(style, QuestionBox{17, 62, 19, 59}, "?"), Reply::Yes);
  EXPECT_EQ(display.beepCount(), before);
}

// F10 and a Y typed in one burst: the Y was typed before the question
// appeared and does not answer it.
TEST_F(QuestionTest, ABurstTypedBeforeTheQuestionDoesNotAnswerIt) {
  // readKey takes F10 alone, leaving the Y first in line; were it not dropped, the replies below
  // would be true and Reply::Yes.
  keys.typeAhead({KeyF10, makeKey(ScanY, 'y')}).key(makeKey(ScanN, 'n'));
  EXPECT_EQ(readKey(), KeyF10);
  EXPECT_FALSE(askInWindow(style, quitBox, "?"));
  keys.typeAhead({KeyF10, makeKey(ScanY, 'y')}).key(KeyEsc);
  EXPECT_EQ(readKey(), KeyF10);
  EXPECT_EQ(askWithCancel(style, quitBox, "?"), Reply::Cancel);
}

}  // namespace
}  // namespace kiro::test

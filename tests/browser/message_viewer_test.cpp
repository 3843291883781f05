/*
 * Drives the message viewer from outside: each test writes a log, queues keys and runs the whole
 * title browser, where RETURN opens a message, ESC goes back to the list and F10 quits. The
 * display hook stores the screen at each present, and tests pick frames by position: 0 is the
 * list, 1 the viewer just opened, and later ones follow the keys. The keys must be queued before
 * run() and must include the quit.
 */
#include "browser/message_viewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/title_browser.h"
#include "browser_fixture.h"

namespace kiro::test {
namespace {

// What the screen showed at each key wait.
struct Frame {
  std::vector<std::string> rows;
  // Runs of equal attributes, as a hex value and a cell count: 41*30 is 30 cells of attribute 41.
  // The runs of a full row add up to 80.
  std::vector<std::string> spans;
};

class MessageViewerTest : public ScreenTest {
 protected:
  MessageViewerTest() {
    settings().session.optionFlags = option::noQuitQuery;
    display.onPresent = [this](const HeadlessDisplay& d) {
      Frame f;
      for (int r = 0; r < 25; ++r) {
        f.rows.push_back(d.row(r));
        f.spans.push_back(d.attrSpans(r));
      }
      frames.push_back(std::move(f));
    };
  }

  // Message numbers start at 1 but title indexes at 0, so in a log of 21 messages number 21 is
  // title 20.
  void makeLog(int n, int bodyLines = 1) {
    for (int i = 1; i <= n; ++i) {
      std::vector<std::string> body;
      for (int l = 0; l < bodyLines; ++l) body.push_back("line " + std::to_string(l));
      log.board(i, "title " + std::to_string(i), body);
    }
    log.open();
  }

  BrowserOutcome run() {
    return runTitleBrowser(BrowserInput{
        log.store, log.reader, log.dir.file("test.log"), "[ test.log ]", std::to_string(log.store.recordCount()), {}});
  }

  LogFixture log;
  std::vector<Frame> frames;
};

TEST_F(MessageViewerTest, MovingBetweenMessagesAtTheEdges) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;  // before ESC back to the list
    std::uint32_t title;
    int beeps;  // the quit's beep included
  };
  // Each message is 4 lines long and fits on one page, so its top and end show together and one
  // ROLL key leaves it. Opening a message and quitting beep once each: opening title 0, moving on
  // to title 1 and quitting give 3.
  const std::vector<Case> cases = {
      {"opening beeps once", {KeyReturn}, 0, 2},
      {"ROLL DOWN at the top of the first title beeps", {KeyReturn, KeyRollDown}, 0, 3},
      {"ROLL UP on the end of a title opens the next", {KeyReturn, KeyRollUp}, 1, 3},
      {"ROLL UP on the end of the last title beeps", {KeyClr, KeyReturn, KeyRight}, 20, 3},
      {"the next title can be on the next page", {KeyUp, KeyReturn, KeyRollUp}, 19, 3},
      {"the previous title can be on the page before", {KeyRollUp, KeyReturn, KeyRollDown}, 18, 3},
      {"ROLL DOWN at the top opens the previous title", {KeyDown, KeyReturn, KeyLeft}, 0, 3},
      {"DOWN at the end beeps, UP at the top beeps", {KeyReturn, KeyDown, KeyUp}, 0, 4},
  };
  makeLog(21);  // pages of 19 and 2
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedKeySource k;
    setKeySource(&k);
    for (KeyCode key : c.keys) k.key(key);
    k.keys({KeyEsc, KeyF10});
    const int before = display.beepCount();
    run();
    EXPECT_EQ(cursorTitle(), c.title);
    EXPECT_EQ(currentTitle(), c.title);
    EXPECT_EQ(listState().pageTop, c.title / 19 * 19);
    EXPECT_EQ(display.beepCount() - before, c.beeps);
    // The key source is held by pointer and k dies with this iteration, so the fixture's own
    // source goes back in.
    setKeySource(&keys);
  }
}

TEST_F(MessageViewerTest, TheHeaderRowIsCutAtColumn40) {
  const std::uint32_t i = log.record(LineKind::BoardMessage, "t");
  log.line("#5/99　" + std::string(60, 'H'));
  log.line("body");
  log.open();
  (void)i;
  keys.keys({KeyReturn, KeyEsc, KeyF10});
  run();
  const Frame& f = frames.at(1);
  // Two blanks, 5 cells of #5/99, 2 of the wide space and 31 H fill columns 0 to 39; the other 29
  // H are cut.
  EXPECT_EQ(f.rows[2], "  #5/99　" + std::string(31, 'H') + "     1/     1 Titles");
  // Columns 40 to 79 of row 2 and the first 30 cells of row 3 are blanked
  // in titleAttr.
  EXPECT_EQ(f.spans[2], "E1*1 41*1 21*39 01*5 21*3 01*4 21*27");
  EXPECT_EQ(f.spans[3].substr(0, 5), "21*30");
  EXPECT_EQ(f.rows[4], " body");
  EXPECT_EQ(f.rows[5], " ----- [ End Of Message ] -----");
  EXPECT_EQ(f.spans[5], "E1*1 41*30 E1*49");
  EXPECT_EQ(f.rows[24], "                                                   ID    Ish   Print   Quit");
}

TEST_F(MessageViewerTest, NoticesAndSoftwareListsShowTheirOwnTitles) {
  log.line("＊プロファイルを修正しますか");
  log.record(LineKind::Notice, "お知らせ");
  log.line("notice text");
  log.line("お知らせを表示しますか");
  log.line("ＯＳＬ");
  log.record(LineKind::OslList, "ＯＳＬ一覧      new");
  log.line("0001. entry");
  log.line("番号またはコマンド");
  log.line("Q");
  log.line("end");
  log.open();
  keys.keys({KeyReturn, KeyRollUp, KeyEsc, KeyF10});
  run();
  EXPECT_TRUE(frames.at(1).rows[2].starts_with("  お知らせ     "));
  EXPECT_EQ(frames.at(1).rows[4], " notice text");
  EXPECT_TRUE(frames.at(2).rows[2].starts_with("  ＯＳＬ一覧      new     "));
  EXPECT_EQ(frames.at(2).rows[4], " 0001. entry");
}

TEST_F(MessageViewerTest, EveryOccurrenceOfTheHandleIsHighlightedOverlappingOnesIncluded) {
  std::strcpy(settings().config.userHandle, "ABA");
  log.board(1, "t", {"xABABAx", "AB"});
  log.open();
  keys.keys({KeyReturn, KeyEsc, KeyF10});
  run();
  const Frame& f = frames.at(1);
  EXPECT_EQ(f.rows[6], " xABABAx");
  // The matches of ABA at columns 2 and 4 share an A and merge into 5 highlighted cells. The row
  // below has only AB, so nothing there is highlighted.
  EXPECT_EQ(f.spans[6], "E1*1 01*1 45*5 01*1 E1*72");
  EXPECT_EQ(f.spans[7], "E1*1 01*2 E1*77");
}

TEST_F(MessageViewerTest, ALongMessageScrollsAndPagesToItsEnd) {
  makeLog(1, 300);  // 2 title lines, 300 body lines, the end line: 303
  keys.keys({KeyReturn, KeyClr, KeyDown, KeyUp, KeyRollDown, KeyHome, KeyRollUp, KeyEsc, KeyF10});
  run();
  ASSERT_GE(frames.size(), 8u);
  // SHIFT+HOME: the last 19 lines, the end line on the last text row.
  EXPECT_EQ(frames[2].rows[4], " line 282");
  EXPECT_EQ(frames[2].rows[22], " ----- [ End Of Message ] -----");
  // DOWN at the end changes nothing.
  EXPECT_EQ(frames[3].rows, frames[2].rows);
  // UP scrolls one line back.
  EXPECT_EQ(frames[4].rows[4], " line 281");
  EXPECT_EQ(frames[4].rows[22], " line 299");
  EXPECT_EQ(frames[4].rows[21], " line 298");
  // ROLL DOWN: a page back.
  EXPECT_EQ(frames[5].rows[4], " line 262");
  // HOME, then ROLL UP: the second page.
  EXPECT_EQ(frames[6].rows[6], " line 0");
  EXPECT_EQ(frames[7].rows[4], " line 17");
}

TEST_F(MessageViewerTest, SpaceAndDelFlagTheMessageShown) {
  makeLog(2);
  // The deletion makes the quit ask about rewriting the log, even with the quit question off; n
  // answers it.
  keys.keys({KeyReturn, KeySpace, KeyDel, KeyEsc, KeyF10, makeKey(ScanN, 'n')});
  run();
  EXPECT_EQ(log.store.recordAt(0).flags, FlagMarked | FlagDeleted);
  // After DEL both flags are set, and the row still shows the mark.
  EXPECT_EQ(frames.at(3).rows[2].substr(0, 2), " *");
  EXPECT_EQ(markedCount(), 1u);
  EXPECT_EQ(deletedCount(), 1u);
  // The viewer stays on its message: the list cursor did not move.
  EXPECT_EQ(cursorTitle(), 0u);
}

}  // namespace
}  // namespace kiro::test

#include "browser/title_browser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/browser_common.h"
#include "browser/message_viewer.h"
#include "msgops/title_output.h"
#include "browser_fixture.h"
#include "platform/input/key_sequences.h"
#include "platform/screen/graphics_plane.h"
#include "platform/screen/terminal_renderer.h"

namespace kiro::test {
namespace {

class TitleBrowserTest : public ScreenTest {
 protected:
  // A log of `n` one-line board messages.
  void makeLog(int n) {
    for (int i = 1; i <= n; ++i) log->board(i, "title " + std::to_string(i), {"body " + std::to_string(i)});
    log->open();
  }

  BrowserOutcome run(ResumePlacement resume = {}) {
    return runTitleBrowser(BrowserInput{log->store, log->reader, log->dir.file("test.log"), "[ test.log ]",
                                        std::to_string(log->store.recordCount()), resume});
  }

  // Every frame presented contains / some frame contained this text.
  void watchFor(const std::string& needle) {
    display.onPresent = [this, needle](const HeadlessDisplay& d) { seen = seen || d.contains(needle); };
  }

  std::unique_ptr<LogFixture> log = std::make_unique<LogFixture>();
  bool seen = false;
};

TEST_F(TitleBrowserTest, CursorAndPagingKeys) {
  // 45 titles: pages of 19, 19 and 7.
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    bool pirket;
    std::uint32_t title;  // cursor title afterwards
    int beeps;            // the quit's own beep not counted
  };
  const std::vector<Case> cases = {
      {"up from the first row goes to the page's last row", {KeyUp}, false, 18, 0},
      {"down from the last row goes to row 0 of the page", {KeyUp, KeyDown}, false, 0, 0},
      {"up on a short last page goes to the last title", {KeyRollUp, KeyRollUp, KeyUp}, false, 44, 0},
      {"down from the last title goes to the page's first", {KeyClr, KeyDown}, false, 38, 0},
      {"ROLL UP on the last page beeps", {KeyRollUp, KeyRight, KeyRollUp}, false, 38, 1},
      {"ROLL DOWN on page 0 beeps", {KeyDown, KeyRollDown, KeyLeft}, false, 1, 2},
      {"ROLL DOWN lands on row 0", {KeyRollUp, KeyDown, KeyRollDown}, false, 0, 0},
      {"ROLL DOWN with pirketCursor lands on the last row", {KeyRollUp, KeyRollDown}, true, 18, 0},
      {"HOME", {KeyRollUp, KeyDown, KeyHome}, false, 0, 0},
      {"SHIFT+HOME", {KeyClr}, false, 44, 0},
      {"CTRL aliases", {}, false, 19, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetSettings();
    settings().session.titleColumn = 0;
    settings().session.optionFlags = option::noQuitQuery | (c.pirket ? option::pirketCursor : 0);
    log = std::make_unique<LogFixture>();
    makeLog(45);
    ScriptedKeySource k;
    setKeySource(&k);
    if (std::string(c.name) == "CTRL aliases") k.ctrl('x').ctrl('e').ctrl('c');  // down, up, next page
    for (KeyCode key : c.keys) k.key(key);
    k.key(KeyF10);
    const int beepsBefore = display.beepCount();
    const BrowserOutcome out = run();
    EXPECT_EQ(out.continuation, Continuation::Quit);
    EXPECT_EQ(out.rewriteAnswer, RewriteAnswerLeave);
    EXPECT_EQ(cursorTitle(), c.title);
    EXPECT_EQ(listState().pageTop % 19, 0u);
    EXPECT_EQ(display.beepCount() - beepsBefore, c.beeps + 1);
    setKeySource(&keys);
  }
}

TEST_F(TitleBrowserTest, SpaceAndDelToggleAndMoveDownWithinThePage) {
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(5);
  keys.keys(
      {KeyUp, KeySpace, KeyDel, KeyDel, KeyUp, KeyUp, KeyDel, KeyUp, KeyUp, KeySpace, KeyF10, makeKey(ScanN, 'n')});
  run();
  // SPACE on the last row marked title 4 and wrapped to row 0; DEL deleted
  // titles 0 and 1, then took title 0 back; SPACE unmarked title 4.
  EXPECT_EQ(log->store.recordAt(4).flags, 0);
  EXPECT_EQ(log->store.recordAt(0).flags, 0);
  EXPECT_EQ(log->store.recordAt(1).flags, FlagDeleted);
  EXPECT_EQ(markedCount(), 0u);
  EXPECT_EQ(deletedCount(), 1u);
  EXPECT_EQ(cursorTitle(), 0u);
  display.capture();
  EXPECT_EQ(display.text(4, 1, 1), " ");
  EXPECT_EQ(display.text(5, 1, 1), "D");
  EXPECT_EQ(display.text(8, 1, 1), " ");
}

// Every key of a burst counts: five DOWN move five rows, three DEL delete
// three messages; the burst after F10 does not answer the quit question.
TEST_F(TitleBrowserTest, KeysTypedAheadAllCountButDoNotAnswerAQuestion) {
  makeLog(10);
  keys.typeAhead({KeyDown, KeyDown, KeyDown, KeyDown, KeyDown});
  keys.typeAhead({KeyDel, KeyDel, KeyDel});
  keys.typeAhead({KeyF10, makeKey(ScanY, 'y'), makeKey(ScanY, 'y')});
  keys.keys({makeKey(ScanN, 'n'), KeyF10, makeKey(ScanY, 'y'), makeKey(ScanN, 'n')});
  const BrowserOutcome out = run();
  EXPECT_EQ(out.continuation, Continuation::Quit);
  EXPECT_EQ(out.rewriteAnswer, RewriteAnswerLeave);
  EXPECT_EQ(deletedCount(), 3u);
  for (std::uint32_t i = 0; i < 10; ++i)
    EXPECT_EQ(log->store.recordAt(i).flags, i >= 5 && i < 8 ? FlagDeleted : 0) << i;
  EXPECT_EQ(cursorTitle(), 8u);
  EXPECT_EQ(keys.remaining(), 0u);
}

// GRPH + the letter of an empty user command runs nothing, and F12 with a
// key right after it is GRPH held with that key: a letter is that user
// command, another key comes as itself.
TEST_F(TitleBrowserTest, EmptyUserCommandsRunNothingAndF12WithAKeyIsGrphWithIt) {
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(3);
  keys.grph('d').grph('x');
  keys.keys({KeyGrph, KeyDown, KeyGrph, keyForChar('x'), KeyDown, KeyF10});
  run();
  EXPECT_EQ(cursorTitle(), 2u);
  EXPECT_EQ(markedCount() + deletedCount(), 0u);
  EXPECT_EQ(keys.remaining(), 0u);
}

TEST_F(TitleBrowserTest, CommandsThatNeedMarksOnlyShowTheirNotice) {
  struct Case {
    KeyCode key;
    const char* notice;
    int beeps;
  };
  const Case cases[] = {
      {KeyF3, "コピーするメッセージをマークして下さい", 2},
      {KeyF4, "カットするメッセージをマークして下さい", 2},
      {KeyF5, "削除するメッセージをマークして下さい", 1},
  };
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    seen = false;
    watchFor(c.notice);
    ScriptedKeySource k;
    setKeySource(&k);
    k.key(c.key).key(KeySpace).key(KeyF10);  // SPACE closes the notice
    const int beepsBefore = display.beepCount();
    run();
    EXPECT_TRUE(seen);
    EXPECT_EQ(display.beepCount() - beepsBefore, c.beeps + 1);
    EXPECT_EQ(markedCount(), 0u);
    setKeySource(&keys);
  }
}

TEST_F(TitleBrowserTest, DeleteTurnsMarksIntoDeletions) {
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(4);
  keys.keys({KeySpace, KeySpace, KeyF5, makeKey(ScanY, 'y'), KeyF10, makeKey(ScanN, 'n')});
  const BrowserOutcome out = run();
  EXPECT_EQ(deletedCount(), 2u);
  EXPECT_EQ(markedCount(), 0u);
  EXPECT_EQ(out.rewriteAnswer, RewriteAnswerLeave);
  display.capture();
  EXPECT_EQ(display.text(4, 1, 1), "D");
  EXPECT_EQ(display.text(5, 1, 1), "D");
}

// Cut and the title output from their keys: the marked messages cut into
// a file and shown with 'C', then the Title file without them.
TEST_F(TitleBrowserTest, CutAndTitleKeysWriteTheirFiles) {
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(3);
  const std::string cutFile = log->dir.file("cut.txt");
  const std::string titleFile = log->dir.file("titles.txt");
  keys.keys({KeySpace, KeySpace, KeyF4}).key(KeyClr).text(cutFile).key(KeyReturn);
  keys.key(KeyShiftF4).key(KeyClr).text(titleFile).key(KeyReturn).key(KeySpace);
  keys.key(KeyF10).key(makeKey(ScanN, 'n'));
  const BrowserOutcome out = run();
  EXPECT_EQ(out.rewriteAnswer, RewriteAnswerLeave);
  EXPECT_EQ(cutCount(), 2u);
  display.capture();
  EXPECT_EQ(display.text(4, 1, 1), "C");
  EXPECT_EQ(display.text(5, 1, 1), "C");
  const std::string cut = TempDir::read(cutFile);
  EXPECT_NE(cut.find("body 1"), std::string::npos);
  EXPECT_NE(cut.find("body 2"), std::string::npos);
  EXPECT_EQ(cut.find("body 3"), std::string::npos);
  EXPECT_EQ(TempDir::read(titleFile), outputLine(TitleOutputForm::Title, log->store.recordAt(2), 0, ""));
  EXPECT_EQ(keys.remaining(), 0u);
}

TEST_F(TitleBrowserTest, TheRewriteQuestionComesOnlyWithDeletionsAndEscReturnsToTheList) {
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(3);
  watchFor("ログファイルを修正します");
  keys.key(KeyF10);
  BrowserOutcome out = run();
  EXPECT_FALSE(seen);
  EXPECT_EQ(out.rewriteAnswer, RewriteAnswerLeave);

  ScriptedKeySource k;
  setKeySource(&k);
  k.keys({KeyDel, KeyF10, KeyEsc, KeyDown, KeyF10, KeySpace, KeyReturn});
  out = run();
  EXPECT_TRUE(seen);
  EXPECT_EQ(out.rewriteAnswer, RewriteAnswerRewrite);
  EXPECT_EQ(out.continuation, Continuation::Quit);
  // The ESC went back to the list, which took the DOWN; SPACE at the
  // question only beeps.
  EXPECT_EQ(cursorTitle(), 2u);
  EXPECT_EQ(k.remaining(), 0u);
  setKeySource(&keys);
}

TEST_F(TitleBrowserTest, TheQuitQuestion) {
  makeLog(2);
  watchFor("ＫＩＲＯを終了します( Y or N) --> [Y]");
  keys.keys({KeyF10, makeKey(ScanN, 'n'), KeyEsc, KeyReturn});
  const BrowserOutcome out = run();
  EXPECT_TRUE(seen);
  EXPECT_EQ(out.continuation, Continuation::Quit);
  EXPECT_EQ(keys.remaining(), 0u);
}

TEST_F(TitleBrowserTest, HeaderTitleRowsAndTheModeKey) {
  settings().session.optionFlags = option::noQuitQuery;
  log->board(1, "with id", {"x"});
  log->record(LineKind::LibraryEntry, "ライブラリ    12 no id");
  log->line("#12 no id");
  log->open();
  keys.keys({KeyDown, KeyF8, KeyF10});
  run();
  display.capture();
  EXPECT_EQ(display.text(2, 0, 62), " [ test.log ]                [ Normal ]      2/     2 Titles  ");
  EXPECT_EQ(display.row(4), "  PCS10001   1 with id");
  EXPECT_EQ(display.row(5), "  ライブラリ    12 no id");
  // The cursor bar: 77 cells from column 2 in reverse accentAttr; the marker
  // column keeps accentAttr.
  EXPECT_EQ(display.attribute(5, 2), 0x45);
  EXPECT_EQ(display.attribute(5, 78), 0x45);
  EXPECT_EQ(display.attribute(4, 2), 0x01);
  EXPECT_EQ(display.row(24), "    Filer   Exec   Copy   Cut   Delete     Grep   Sort   Mode  Normal  Quit");
}

TEST_F(TitleBrowserTest, ResumeOpensOnTheRememberedTitleOnlyWhenTheLogIsUnchanged) {
  struct Case {
    const char* name;
    bool stampsMatch;
    std::uint32_t remembered;
    std::uint32_t title;
    std::uint32_t currentAfter;
  };
  const Case cases[] = {
      {"unchanged", true, 30, 30, 30},
      {"changed since", false, 30, 0, 0},
      {"past the end", true, 99, 0, 0},
  };
  makeLog(40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings().session.optionFlags = option::noQuitQuery | option::resume;
    currentTitle() = c.remembered;
    ScriptedKeySource k;
    setKeySource(&k);
    k.key(KeyF10);
    run(ResumePlacement{true, c.stampsMatch});
    EXPECT_EQ(cursorTitle(), c.title);
    EXPECT_EQ(listState().pageTop, c.title / 19 * 19);
    EXPECT_EQ(currentTitle(), c.currentAfter);
    EXPECT_FALSE(optionOn(option::resume));
    setKeySource(&keys);
  }
}

// Moving the cursor rewrites the attributes of two rows and the position
// number, nothing else; the renderer sends little more than those cells.
TEST_F(TitleBrowserTest, ACursorMoveRedrawsOnlyTheTwoBarsAndThePosition) {
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(45);
  struct Frame {
    std::vector<std::uint16_t> chars, attrs;
    std::size_t renderedBytes = 0;
  };
  std::vector<Frame> frames;
  TerminalRenderer renderer;
  display.onPresent = [&](const HeadlessDisplay&) {
    Frame f;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        f.chars.push_back(textScreen().characterAt(r, c));
        f.attrs.push_back(textScreen().attributeAt(r, c));
      }
    std::string out;
    renderer.render(textScreen(), graphics(), out);
    f.renderedBytes = out.size();
    frames.push_back(std::move(f));
  };
  keys.keys({KeyDown, KeyRollUp, KeyF10});
  run();
  ASSERT_GE(frames.size(), 3u);
  const Frame& before = frames[0];
  const Frame& afterMove = frames[1];
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * 80 + c);
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      const bool position = r == 2 && c >= 41 && c <= 45;
      if (!position) {
        EXPECT_EQ(before.chars[i], afterMove.chars[i]);
      }
      const bool bar = (r == 4 || r == 5) && c >= 2 && c <= 78;
      if (!bar) {
        EXPECT_EQ(before.attrs[i], afterMove.attrs[i]);
      }
    }
  EXPECT_EQ(afterMove.chars[2 * 80 + 45], before.chars[2 * 80 + 45] + 1);
  // A full frame against the bars of two rows.
  EXPECT_LT(afterMove.renderedBytes * 4, before.renderedBytes);
}

TEST_F(TitleBrowserTest, ReturnOpensTheViewerAndPirketCursorMovesOnAfterIt) {
  settings().session.optionFlags = option::noQuitQuery | option::pirketCursor;
  makeLog(3);
  keys.keys({KeyReturn, KeyEsc, KeyF10});
  run();
  EXPECT_EQ(cursorTitle(), 1u);
  EXPECT_EQ(currentTitle(), 0u);
  display.capture();
  EXPECT_EQ(display.text(2, 1, 12), "[ test.log ]");
}

TEST_F(TitleBrowserTest, QuitFromTheViewerLeavesTheList) {
  makeLog(2);
  keys.keys({KeyReturn, KeyF10, makeKey(ScanY, 'y')});
  const BrowserOutcome out = run();
  EXPECT_EQ(out.continuation, Continuation::Quit);
  EXPECT_EQ(keys.remaining(), 0u);
}

TEST_F(TitleBrowserTest, TabShowsTheShiftLabelsAndShiftsTheNextKey) {
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(2);
  bool sawOptions = false;
  display.onPresent = [this, &sawOptions](const HeadlessDisplay& d) {
    seen = seen || d.contains("Option Config  User  Title   Tag       Boad   Key     ID    Date  Coment");
    sawOptions = sawOptions || d.contains("起動オプション設定");
  };
  // TAB then f1 is SHIFT+f1 (Option), not the Filer: the option screen,
  // which ESC leaves; f10 with SHIFT held is SHIFT+f10.
  keys.keys({KeyTab, KeyF1, KeyEsc});
  keys.key(KeyF10, ShiftHeld).release();  // SHIFT+f10 (Coment), not Quit
  keys.key(KeyF10);
  const BrowserOutcome out = run();
  display.onPresent = nullptr;
  EXPECT_TRUE(seen);
  EXPECT_TRUE(sawOptions);
  EXPECT_EQ(out.continuation, Continuation::Quit);
  EXPECT_EQ(keys.remaining(), 0u);
  display.capture();
  EXPECT_EQ(display.row(24), "    Filer   Exec   Copy   Cut   Delete     Grep   Sort   Mode  Normal  Quit");
}

TEST_F(TitleBrowserTest, HelpWindowOnHelpAndQuestionMark) {
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(2);
  for (KeyCode help : {KeyHelp, keyForChar('?')}) {
    seen = false;
    watchFor("<< KIRO HELP >>");
    ScriptedKeySource k;
    setKeySource(&k);
    k.keys({help, KeyDown, KeyF10});  // the DOWN only closes the window
    run();
    EXPECT_TRUE(seen);
    EXPECT_EQ(cursorTitle(), 0u);
    display.capture();
    EXPECT_FALSE(display.contains("KIRO HELP"));
    setKeySource(&keys);
  }
}

TEST_F(TitleBrowserTest, OnTwentyRowsTheHelpWindowEndsAboveTheKeyLabels) {
  settings().session.optionFlags = option::noQuitQuery;
  setScreenRows(20);
  setListGeometry(20);
  makeLog(2);
  int captionRow = -1;
  int bottomFrameRow = -1;
  std::string keyRow;
  display.onPresent = [&](const HeadlessDisplay& d) {
    if (captionRow >= 0 || !d.contains("<< KIRO HELP >>")) return;
    for (int r = 0; r < d.rows(); ++r) {
      if (d.row(r).find("<< KIRO HELP >>") != std::string::npos) captionRow = r;
      if (d.row(r).find("ＫＩＲＯの終了") != std::string::npos) bottomFrameRow = r + 1;
    }
    keyRow = d.row(19);
  };
  keys.keys({KeyHelp, KeyDown, KeyF10});
  run();
  EXPECT_EQ(captionRow, 4);
  EXPECT_EQ(bottomFrameRow, 18);
  EXPECT_EQ(keyRow, "    Filer   Exec   Copy   Cut   Delete     Grep   Sort   Mode  Normal  Quit");
}

// Monochrome (option n, NO_COLOR) shows every text white, and white is also
// what the monochrome palette makes of colour 8: the header must still stand
// out from the band behind it.
TEST_F(TitleBrowserTest, InMonochromeTheHeaderStandsOutFromItsBand) {
  settings().session.optionFlags = option::noQuitQuery | option::monochrome;
  applyScreenAttributes();
  graphics().setPalette(monochromePalette);
  graphics().graphicsOn();
  makeLog(2);
  int readable = 0;
  display.onPresent = [&](const HeadlessDisplay& d) {
    readable = 0;
    for (int c : {1, 29, 45, 54})  // caption, mode label, position, "Titles"
      readable += !(d.foreground(2, c) == d.background(2, c));
  };
  keys.keys({KeyF10});
  run();
  EXPECT_EQ(readable, 4);
}

// A page (of titles or of message text) is drawn on rows cleared from row 4
// down to the function-key row, the free row under the last text row
// included, so nothing a command left there stays.
TEST_F(TitleBrowserTest, PagesClearEveryRowAboveTheKeyLabels) {
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(2);
  textScreen().putText(23, 0, 0x01, "left over");
  std::string row23 = "?";
  display.onPresent = [&](const HeadlessDisplay& d) { row23 = d.row(23); };
  keys.keys({KeyF10});
  run();
  EXPECT_EQ(row23, "");

  textScreen().putText(23, 0, 0x01, "left over");
  drawPage(1);
  EXPECT_EQ(rowText(23), "");
}

TEST_F(TitleBrowserTest, NormalPutsTheLogOrderBackAndFindsTheCursorTitleAgain) {
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(5);
  watchFor("[  Sort  ]");
  // Sort by ID, descending: PCS10005 first. DOWN puts the cursor on
  // PCS10004 (log index 3); Normal puts the log order back.
  keys.keys({KeyF7, KeyDown, KeyReturn, KeyDown, KeyReturn, KeyReturn, KeyDown, KeyF9, KeyF10});
  run();
  EXPECT_TRUE(seen);
  EXPECT_EQ(cursorTitle(), 3u);
  EXPECT_EQ(log->store.recordAt(3).serial, 3u);
  display.capture();
  EXPECT_EQ(display.text(2, 29, 10), "[ Normal ]");
  EXPECT_EQ(display.row(7), "  BOARD      4 title 4");
}

TEST_F(TitleBrowserTest, FilerSwitchesToTheChosenLogOrStaysAfterEsc) {
  settings().session.optionFlags = option::noQuitQuery;
  makeLog(3);
  keys.keys({KeyDown, KeyF1, KeyEsc, KeyF10});
  BrowserOutcome out = run();
  EXPECT_EQ(out.continuation, Continuation::Quit);
  EXPECT_EQ(cursorTitle(), 1u);
  display.capture();
  EXPECT_EQ(display.text(2, 1, 12), "[ test.log ]");
  EXPECT_EQ(display.row(5), "  BOARD      2 title 2");

  // The selector starts on the log itself: RETURN picks it.
  ScriptedKeySource k;
  setKeySource(&k);
  k.keys({KeyF1, KeyReturn});
  out = run();
  EXPECT_EQ(out.continuation, Continuation::Switch);
  EXPECT_EQ(out.rewriteAnswer, RewriteAnswerLeave);
  EXPECT_TRUE(out.nextLogPath.ends_with("/test.log")) << out.nextLogPath;
  setKeySource(&keys);
}

// Positions past 65535 titles: pages, rows and the header number stay exact.
TEST_F(TitleBrowserTest, ListsOfMoreThan65535Titles) {
  settings().session.optionFlags = option::noQuitQuery;
  for (std::uint32_t i = 0; i < 70000; ++i) {
    TitleRecord* r = *log->store.nextSlot();
    r->serial = i;
    std::snprintf(r->titleLine, sizeof r->titleLine, "BOARD      title %u", i);
    log->store.commit();
  }
  log->line("x");
  log->open();
  keys.keys({KeyClr, KeyUp, KeyDel, KeyRollDown, KeyF10, makeKey(ScanN, 'n')});
  run();
  // SHIFT+HOME: title 69999 is row 3 of the page from 69996; UP, DEL on
  // 69998 (the cursor moves down to 69999); ROLL DOWN: the page before.
  EXPECT_EQ(log->store.recordAt(69998).flags, FlagDeleted);
  EXPECT_EQ(listState().pageTop, 69996u - 19u);
  EXPECT_EQ(listState().pageNumber, 3683u);
  EXPECT_EQ(cursorTitle(), 69977u);
  display.capture();
  EXPECT_EQ(display.text(2, 40, 21), " 69,978/70,000 Titles");
}

// Row 2 of the list and of the viewer: the fixed columns while the count
// has at most 5 cells, then fields as wide as the count, each cleared on
// every redraw. A long log name is shortened and keeps its closing bracket.
TEST_F(TitleBrowserTest, TheHeaderShowsEveryCountWholeAndCutsLongNames) {
  settings().session.optionFlags = option::noQuitQuery;
  struct Case {
    std::uint32_t titles;
    const char* caption;
    // Row 2, columns 0 to 61: the list after SHIFT+HOME, then after HOME,
    // then the viewer on the first title.
    const char* atEnd;
    const char* atHome;
    const char* viewer;
  };
  const Case cases[] = {
      {9999, "[ test.log ]", " [ test.log ]                [ Normal ]  9,999/ 9,999 Titles  ",
       " [ test.log ]                [ Normal ]      1/ 9,999 Titles  ",
       "  HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH     1/ 9,999 Titles  "},
      {10000, "[ test.log ]", " [ test.log ]                [ Normal ]  10,000/10,000 Titles ",
       " [ test.log ]                [ Normal ]       1/10,000 Titles ",
       "  HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH      1/10,000 Titles "},
      {1000000, "[ test.log ]", " [ test.log ]           [ Normal ] 1,000,000/1,000,000 Titles ",
       " [ test.log ]           [ Normal ]         1/1,000,000 Titles ",
       "  HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH         1/1,000,000 Titles "},
      {3, "[ pcvan-capture-session-1990-05-12.log ]", " [ pcvan-c~-1990-05-12.log ] [ Normal ]      3/     3 Titles  ",
       " [ pcvan-c~-1990-05-12.log ] [ Normal ]      1/     3 Titles  ",
       "  HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH     1/     3 Titles  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titles);
    log = std::make_unique<LogFixture>();
    for (std::uint32_t i = 0; i < c.titles; ++i) {
      TitleRecord* r = *log->store.nextSlot();
      r->serial = i;
      std::snprintf(r->titleLine, sizeof r->titleLine, "BOARD      title %u", i);
      log->store.commit();
    }
    log->line(std::string(60, 'H'));
    log->open();
    std::vector<std::string> rows;
    display.onPresent = [&](const HeadlessDisplay& d) { rows.push_back(d.text(2, 0, 62)); };
    ScriptedKeySource k;
    k.keys({KeyClr, KeyHome, KeyReturn, KeyEsc, KeyF10});
    setKeySource(&k);
    listState() = ListState{};
    runTitleBrowser(
        BrowserInput{log->store, log->reader, log->dir.file("test.log"), c.caption, std::to_string(c.titles), {}});
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[1], c.atEnd);
    EXPECT_EQ(rows[2], c.atHome);
    EXPECT_EQ(rows[3], c.viewer);
  }
  setKeySource(&keys);
}

// Up to the largest 32-bit count, the fields follow one another with a
// blank between caption, mode label and position, and end before the clock.
TEST(HeaderLayout, FieldsNeverOverlapUpToThe32BitCount) {
  for (std::string digits = "1"; digits.size() <= 10; digits += '9') {
    SCOPED_TRACE(digits);
    const HeaderLayout l = headerLayout(digits);
    const int shown = static_cast<int>(digits.size() + (digits.size() - 1) / 3);
    EXPECT_GE(l.positionWidth, shown);
    EXPECT_GE(l.countRight - l.slashColumn, shown);
    EXPECT_LT(1 + l.captionCells, l.modeColumn);
    EXPECT_LT(l.modeColumn + 10, l.positionRight - l.positionWidth + 1);
    EXPECT_EQ(l.slashColumn, l.positionRight + 1);
    EXPECT_LE(l.countRight - l.countWidth + 1, l.titlesColumn);
    EXPECT_LE(l.titlesColumn + 6, 61);
    EXPECT_LE(l.viewerTitleEnd, l.positionRight - l.positionWidth + 1);
    EXPECT_GE(l.captionCells, 14);
  }
}

}  // namespace
}  // namespace kiro::test
